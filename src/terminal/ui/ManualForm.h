/*
 * Declares the window that stands between one Terminal and its user, being both a modal dialog and
 * the terminal's TerminalView. It holds the terminal as a member, so the two live and end
 * together. The terminal calls the view's overrides, the Qt handlers and connections call the
 * terminal, and the flags at the end keep commands, transfers and closing from overlapping.
 */
#pragma once

#include "terminal/Terminal.h"
#include "terminal/TerminalView.h"

#include <QDialog>
#include <QHash>
#include <QList>

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class Station;

// The Baltrix terminal window. It shows the terminal's control states and hands every click, key
// and choice to the terminal's logic; it decides nothing itself.
class ManualForm : public QDialog, public TerminalView
{
    Q_OBJECT

public:
    ManualForm(Station &station, QWidget *parent = nullptr);
    ~ManualForm() override;

    // Opens the window modally over parent and returns when it has closed.
    static void open(Station &station, QWidget *parent);

    // Good for as long as the window exists.
    Terminal &terminal() { return m_terminal; }
    // A menu item or command by its name ("SendToFile", "ClrIncoming", "Help", "About"...).
    QAction *menuItem(const QString &name) const { return m_items.value(name); }
    QMenuBar *menuBar() const { return m_menuBar; }

    void refresh() override;
    // Hides QWidget's setFocus() for callers of this class; the focus goes to one of the named
    // controls instead.
    void setFocus(Focus focus) override;
    void setBusy(bool busy) override;
    void doEvents() override;
    QString chooseFile(Dialog kind, const QString &title, const QString &folder, const QString &fileName,
                       const QString &filter) override;
    void openFile(const QString &path) override;
    int SyntaxCheckForm(const QString &caption, int method) override;
    void showAbout() override;
    void runTransfer(const std::function<void()> &call) override;

    // The controls, by the names the terminal gives them.
    std::array<QPushButton *, TerminalControls::kAddressButtons> AddressButton{};
    // The layouts give the controls to the window, which deletes them; nothing else may.
    QPushButton *IdAll = nullptr;
    QCheckBox *IDQuery = nullptr;
    QCheckBox *IDNQuery = nullptr;
    QPushButton *DeleteOutgoingMessageEntry = nullptr;
    QComboBox *SendMessageList = nullptr;
    QCheckBox *CheckListForMatch = nullptr;
    QCheckBox *Caps = nullptr;
    QPushButton *ClearHistory = nullptr;
    QPushButton *SendMessage = nullptr;
    QCheckBox *AllowMultipleCommands = nullptr;
    QLabel *Label2 = nullptr;
    QCheckBox *AddCR = nullptr;
    QCheckBox *AddLF = nullptr;
    QCheckBox *SelectNextListItem = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *OutGoingFile = nullptr;
    QPlainTextEdit *ReceivedMessages = nullptr;
    QPushButton *Command_Exit = nullptr;
    QLabel *ReceivedCharacters = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *SyntaxErrorMessage = nullptr;
    QPushButton *ClearIncoming = nullptr;
    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFrames();
    void buildMenus();
    void connectControls();
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption, bool checkable = false);
    QCheckBox *optionBox(const QString &caption, TerminalOption option);
    bool outgoingKeyEvent(QEvent *event);
    void runLater(const std::function<void()> &command);

    Terminal m_terminal;
    QMenuBar *m_menuBar = nullptr;
    // Filled by buildMenus(); an unknown name yields null.
    QHash<QString, QAction *> m_items;
    QList<QPair<QCheckBox *, TerminalOption>> m_optionBoxes;
    // The entries last put into SendMessageList, compared by refresh() before it refills the box.
    QStringList m_shownList;
    bool m_activated = false;
    // Set once the terminal has agreed to close, and never taken back.
    bool m_closed = false;
    // True while this window has its wait cursor on the application.
    bool m_busy = false;
    bool m_transferring = false;
    // From the press until the event loop takes the command up; m_commandRunning follows until the
    // refresh after it is done. While either is set, runLater() drops new commands.
    bool m_commandWaiting = false;
    bool m_commandRunning = false;
};
