#pragma once

#include "station/MainView.h"

#include <QHash>
#include <QSet>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QAbstractButton;
class QAction;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class ProgressLine;
class QShowEvent;
class QWidget;

// The program's home window: the result display, the status panel behind it, the scope's status line,
// the "&Exit Test" button and the menus. It holds no logic of its own: every command, the panel
// buttons and the close box run the handlers the program registers by the control's name.
class MainForm : public QMainWindow, public MainView
{
    Q_OBJECT

public:
    // Client area in twips (below the menu bar).
    static constexpr int kClientWidth = 10215;
    static constexpr int kClientHeight = 8265;
    // Where the display sits: its left edge and width never change, its top and height do.
    static constexpr int kDisplayLeft = 120;
    static constexpr int kDisplayWidth = 9975;
    static constexpr int kDisplayTop = 0;
    static constexpr int kDisplayHeight = 7680;

    explicit MainForm(QWidget *parent = nullptr);
    ~MainForm() override;
    MainForm(const MainForm &) = delete;
    MainForm &operator=(const MainForm &) = delete;

    // A menu item, panel button or the "&Exit Test" button runs the handler registered under its name
    // ("Offset", "HideStatus", "ExitTest", ...), from the event loop after the press has returned. An
    // unregistered name does nothing ("FExit" closes the window until a handler is registered for it).
    void setCommand(const QString &name, std::function<void()> handler);
    // Runs once, from the event loop, after the window is first shown.
    void setFirstActivation(std::function<void()> hook);
    // Runs when the window is closed (close box, or close()); the closing sequence ends the program.
    void setCloseHandler(std::function<void()> hook);
    // Asked before a close goes on (the close box, Alt+F4, close()); false keeps the window open.
    void setCloseQuestion(std::function<bool()> question);

    // The menu item (or top menu, submenu or separator) of that name, or null.
    QAction *menuItem(const QString &name) const;

    // The display's position in twips.
    int displayTopTwips() const { return m_displayTop; }
    int displayHeightTwips() const { return m_displayHeight; }
    // How much taller than its design the status panel had to be for all its lines, in twips.
    int panelGrowthTwips() const { return m_panelGrowth; }

    // MainView
    void setTitle(const QString &title) override;
    QString title() const override;
    void setMenuEnabled(Menu menu, bool enabled) override;
    bool menuEnabled(Menu menu) const override;
    void setItemEnabled(Item item, bool enabled) override;
    bool itemEnabled(Item item) const override;
    void setItemChecked(Item item, bool checked) override;
    bool itemChecked(Item item) const override;
    void setItemCaption(Item item, const QString &caption) override;
    QString itemCaption(Item item) const override;
    bool displayIsEmpty() const override;
    QString displayText() const override;
    void setDisplayText(const QString &text) override;
    void appendDisplayLine(const QString &line) override;
    void showDisplayEnd() override;
    void setDisplayGeometry(int top, int height) override;
    void setStatusLines(const QStringList &lines) override;
    void setCountText(int index, const QString &text) override;
    QString countText(int index) const override;
    void setFailedCountRed(bool red) override;
    void setLogFileLabel(const QString &text) override;
    void setScopeLabel(const QString &text) override;
    void setMousePointer(Pointer pointer) override;

    // The controls, named as the window names them.
    QPlainTextEdit *Display = nullptr;
    QGroupBox *TestFrame = nullptr;
    QListWidget *StatusList = nullptr;
    QLabel *Label1 = nullptr;
    std::array<QLabel *, 3> Label2{};
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    QPushButton *HideStatus = nullptr;
    QPushButton *ClearTests2 = nullptr;
    QPushButton *ExitTestButton = nullptr;
    // Beneath the display, in the status bar: the running command's progress.
    ProgressLine *Progress = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls(QWidget *client);
    void buildMenus();
    void fitStatusPanel();
    void connectButtons();
    static bool reachesRunningTest(const QString &name);
    void requestCommand(const QString &name, const std::function<bool()> &stillEnabled);
    bool waitingCommand() const;
    void runCommand(const QString &name);
    void runMenuItem(QAction *action, const QString &name);
    void firstActivate();
    void centreOnScreen();
    QAction *menuAction(Menu menu) const;
    QAction *itemAction(Item item) const;
    QAbstractButton *itemButton(Item item) const;
    void lockPanelButton();
    void nameByCaption(QLabel *value);

    QHash<QString, QAction *> m_menuItems;
    QHash<QString, std::function<void()>> m_commands;
    // Commands pressed and not yet started.
    QSet<QString> m_waiting;
    std::function<void()> m_firstActivation;
    std::function<void()> m_closeHandler;
    std::function<bool()> m_closeQuestion;
    bool m_askingClose = false;
    int m_displayTop = kDisplayTop;
    int m_displayHeight = kDisplayHeight;
    bool m_shownOnce = false;
    bool m_activated = false;
    bool m_closing = false;
    bool m_hourglass = false;
    bool m_commandRunning = false;
    // How much taller than its design the status panel is, in twips, to show every test line.
    int m_panelGrowth = 0;
    bool m_clearTests2Enabled = false;
};
