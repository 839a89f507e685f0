#pragma once

#include <QString>

#include <functional>

// What the terminal's logic needs from its front end beyond the control states: focus, the
// pointer, the standard dialogs, the syntax-check dialog and the long transfers. The window
// implements it with widgets, the console's line mode by its own commands, the tests by a script.
class TerminalView
{
public:
    enum class Focus
    {
        SendMessageList,
        ReceivedMessages,
        AddressButton0,
    };
    enum class Dialog
    {
        Open,
        Save,
    };

    virtual ~TerminalView() = default;

    // The control states changed; show them.
    virtual void refresh() = 0;
    virtual void setFocus(Focus focus) = 0;
    virtual void setBusy(bool busy) = 0;
    // Lets pending window events run.
    virtual void doEvents() = 0;
    // The standard file dialog; the chosen path, or "" when cancelled. The filter is in the
    // "Name (*.ext)|*.ext" form.
    virtual QString chooseFile(Dialog kind, const QString &title, const QString &folder, const QString &fileName,
                               const QString &filter) = 0;
    // Opens a file with its associated application, without waiting for it.
    virtual void openFile(const QString &path) = 0;
    // The syntax-check dialog for the selected device: returns the method chosen (-1, 0 or 1).
    virtual int SyntaxCheckForm(const QString &caption, int method) = 0;
    virtual void showAbout() = 0;
    // Runs a driver call that may take up to 100 s; the window keeps painting meanwhile but takes
    // no input. The call touches nothing but the driver.
    virtual void runTransfer(const std::function<void()> &call) { call(); }
    // A block of received lines was put on top of the incoming box.
    virtual void incomingAdded(const QString &block) { (void)block; }
};
