#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The persisted options of the terminal, in the order the first activation applies them.
enum class TerminalOption
{
    ID,
    IDN,
    FindMatching,
    Caps,
    AllowMultiple,
    AddCR,
    AddLF,
    SelectNext,
    AutoClear,
    SendToFile,
};

// The state of every control of the terminal window, kept as plain data so the console, the tests
// and the window run the same logic; the window only displays it.
struct TerminalControls
{
    static constexpr int kAddressButtons = 14;
    static constexpr int kOptionCount = 10;

    QString caption;

    // Frame "Device Address".
    std::array<QString, kAddressButtons> addressCaption{};
    std::array<bool, kAddressButtons> addressEnabled{{true}};
    std::array<bool, kAddressButtons> addressBold{};
    std::array<bool, kAddressButtons> addressBlue{};
    int pressedButton = -1;             // the pressed address button, -1 for none
    bool idAllEnabled = false;

    // Check boxes and the two persisted menu check marks, by TerminalOption.
    std::array<bool, kOptionCount> option{};

    // Frame "Outgoing Message".
    bool deleteEnabled = false;         // "X"
    bool sendListEnabled = false;       // the outgoing box
    QStringList list;
    int listIndex = -1;                 // -1: the text was typed or edited
    QString outgoingText;
    int selectionStart = -1;            // caret and highlighted completion, -1: caret at the end
    int selectionLength = 0;
    bool restoreEnabled = false;        // "R&estore" and "&Reload Start Up Outgoing Message List"
    bool sendEnabled = false;
    QString outGoingFile;

    // Frame "Addr   Incoming Message".
    QString received;
    QString receivedCharacters;
    bool syntaxErrorVisible = false;
    bool clearEnabled = false;          // "&Clear" and "Clear &Incoming Message List"
    bool timerEnabled = false;          // the 200 ms blink timer

    // Menus.
    bool syntaxCheckEnabled = false;
    bool autoClearEnabled = true;
    bool sendToFileOnce = false;
    bool sendToDeviceEnabled = false;
    bool messageListsEnabled = true;
    bool helpEnabled = true;

    bool &operator[](TerminalOption o) { return option[static_cast<size_t>(o)]; }
    bool operator[](TerminalOption o) const { return option[static_cast<size_t>(o)]; }
};
