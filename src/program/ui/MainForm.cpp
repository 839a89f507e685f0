#include "program/ui/MainForm.h"

#include "program/ui/ProgressLine.h"

#include "station/TestState.h"
#include "core/ui/FontFit.h"
#include "core/ui/Twips.h"
#include "core/ui/WindowGuard.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QScopeGuard>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace {

// The display joins its lines with CR LF, as the log does.
const QString kCrLf = QStringLiteral("\r\n");

enum class Kind
{
    Menu,      // a top-level menu
    Submenu,
    Item,
    Checkable,
    Separator,
    Command,   // a top-level menu that is itself a command
};

struct MenuEntry
{
    const char *name;
    const char *parent;
    const char *caption;
    Kind kind;
    bool enabled;
};

// The menus in order: control name, the menu it belongs to, caption, kind, enabled at first.
constexpr MenuEntry kMenus[] = {
    {"F", "", "&File", Kind::Menu, true},
    {"LogF", "F", "&Log File", Kind::Submenu, true},
    {"CreateLogFile", "LogF", "Create &New File", Kind::Item, true},
    {"AppendLogFile", "LogF", "&Import/Append to Existing File", Kind::Item, true},
    {"CloseLogFile", "LogF", "&Close Log File", Kind::Item, false},
    {"PrintStart", "F", "&Print", Kind::Item, false},
    {"PrintCertificate", "F", "Print &Certificate", Kind::Item, true},
    {"SaveResultRecord", "F", "Save &Result Record...", Kind::Item, true},
    {"Laboratory", "F", "La&boratory...", Kind::Item, true},
    {"ReferenceStandards", "F", "Reference &Standards...", Kind::Item, true},
    {"Fs01", "F", "", Kind::Separator, true},
    {"FExit", "F", "E&xit", Kind::Item, true},
    {"P", "", "&P/V", Kind::Menu, true},
    {"FSeq", "P", "&Full Sequence", Kind::Item, true},
    {"AsFoundAsLeft", "P", "As Found and As &Left", Kind::Item, true},
    {"Ps1", "P", "", Kind::Separator, true},
    {"SPC", "P", "&Self Cal (SPC)", Kind::Item, true},
    {"Acq", "P", "&Acquisition", Kind::Submenu, true},
    {"Offset", "Acq", "&Offset Accuracy", Kind::Item, true},
    {"Gain", "Acq", "&DC Voltage Measurement Accuracy", Kind::Item, true},
    {"BandWidth", "Acq", "&Bandwidth", Kind::Item, true},
    {"DelayChannels", "Acq", "&Delay Between Channels", Kind::Item, true},
    {"Tb", "P", "&Timbase", Kind::Submenu, true},
    {"DeltaTime", "Tb", "Delta &Time Measuremant", Kind::Item, true},
    {"SampleRate", "Tb", "&Long Term Sample Rate && Delay Time", Kind::Item, true},
    {"Tr", "P", "T&rigger", Kind::Submenu, true},
    {"TrigLvl", "Tr", "Trigger &Level or Threshold @ DC", Kind::Item, true},
    {"TrigSensitivity", "Tr", "Edge Trigger &Sensitivity && AUX", Kind::Item, true},
    {"Os", "P", "&Output Signal", Kind::Submenu, true},
    {"ProbeComp", "Os", "&Probe Compensator", Kind::Item, true},
    {"U", "", "&Utilities", Kind::Menu, true},
    {"ViewErrorLog", "U", "&Scope Error Log", Kind::Item, true},
    {"FManual", "U", "&Baltrix", Kind::Item, true},
    {"Us1", "U", "", Kind::Separator, true},
    {"DisableAuto", "U", "Disable Auto Mode", Kind::Item, false},
    {"V", "", "&View", Kind::Menu, true},
    {"ShowTestStatus", "V", "&Show Test Status", Kind::Checkable, true},
    {"ClearTests", "V", "&Clear Display/Status", Kind::Item, false},
    {"Vs1", "V", "", Kind::Separator, true},
    {"ShowVersions", "V", "Show Module Versions", Kind::Item, true},
    {"History", "V", "&History", Kind::Item, true},
    {"A", "", "&About", Kind::Command, true},
};

// Position and size of a control in twips, relative to its container.
struct Place
{
    int left;
    int top;
    int width;
    int height;
};

constexpr Place kTestFrame{MainForm::kDisplayLeft, 0, MainForm::kDisplayWidth, 1575};
constexpr Place kStatusList{2610, 240, 4755, 1185};
constexpr Place kLabel3{240, 240, 2250, 330};
constexpr Place kCountCaptions[3]{{480, 675, 615, 240}, {480, 930, 615, 240}, {480, 1185, 615, 240}};
constexpr Place kCounts[3]{{1140, 675, 615, 240}, {1140, 930, 615, 240}, {1140, 1185, 615, 240}};
constexpr Place kLabel7{7560, 240, 2295, 240};
constexpr Place kLabel8{7560, 480, 2295, 240};
constexpr Place kHideStatus{7560, 1020, 1095, 375};
constexpr Place kClearTests2{8760, 1020, 1095, 375};
constexpr Place kExitTestButton{9000, 7800, 1095, 375};
constexpr Place kLabel1{1440, 7800, 7380, 375};

void placeTwips(QWidget *widget, const Place &place)
{
    widget->setGeometry(Twips::toPixels(QRect(place.left, place.top, place.width, place.height), widget));
}

QFont namedFont(const QString &family, double points, QFont::StyleHint hint)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setStyleHint(hint);
    if (hint == QFont::Monospace)
        font.setFixedPitch(true);
    return font;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption, const Place &place)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    placeTwips(label, place);
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, const Place &place)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    placeTwips(button, place);
    return button;
}

} // namespace

MainForm::MainForm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    // Fixed single border and no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(namedFont(QStringLiteral("MS Sans Serif"), 8, QFont::SansSerif));

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    client->setFixedSize(Twips::toPixels(QSize(kClientWidth, kClientHeight), this));
    setCentralWidget(client);
    buildControls(client);
    buildMenus();
    connectButtons();
    Progress = new ProgressLine(this);
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addPermanentWidget(Progress, 1);
    // The window takes the size of its client area and menu bar and keeps it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

MainForm::~MainForm()
{
    if (m_hourglass)
        QApplication::restoreOverrideCursor();
}

void MainForm::buildControls(QWidget *client)
{
    // The panel first, so the display, made after it, lies on top of it.
    TestFrame = new QGroupBox(client);
    TestFrame->setObjectName(QStringLiteral("TestFrame"));
    placeTwips(TestFrame, kTestFrame);

    StatusList = new QListWidget(TestFrame);
    StatusList->setObjectName(QStringLiteral("StatusList"));
    StatusList->setFont(namedFont(QStringLiteral("Courier New"), 9, QFont::Monospace));
    placeTwips(StatusList, kStatusList);

    Label3 = makeLabel(TestFrame, "Label3", QStringLiteral("&Test Status: "), kLabel3);
    Label3->setFont(namedFont(QStringLiteral("MS Sans Serif"), 12, QFont::SansSerif));
    // Alt+T reaches the list; a screen reader names it by its label.
    Label3->setBuddy(StatusList);
    StatusList->setAccessibleName(QStringLiteral("Test Status"));
    StatusList->setAccessibleDescription(QStringLiteral("Each test of the catalogue with its verdict"));
    Label4 = makeLabel(TestFrame, "Label4", QStringLiteral("Pass:"), kCountCaptions[0]);
    Label5 = makeLabel(TestFrame, "Label5", QStringLiteral("Fail:"), kCountCaptions[1]);
    Label6 = makeLabel(TestFrame, "Label6", QStringLiteral("N/A:"), kCountCaptions[2]);
    const std::array<QLabel *, 3> captions{Label4, Label5, Label6};
    for (std::size_t i = 0; i < Label2.size(); ++i) {
        Label2[i] = makeLabel(TestFrame, "Label2", QStringLiteral("0"), kCounts[i]);
        Label2[i]->setProperty("Index", static_cast<int>(i));
        // A screen reader says the count with its caption, and finds it labelled by the caption.
        captions[i]->setBuddy(Label2[i]);
    }
    Label7 = makeLabel(TestFrame, "Label7", QStringLiteral("Log File:"), kLabel7);
    Label8 = makeLabel(TestFrame, "Label8", QStringLiteral("N/A"), kLabel8);
    Label7->setBuddy(Label8);
    for (QLabel *value : {Label2[0], Label2[1], Label2[2], Label8})
        nameByCaption(value);
    HideStatus = makeButton(TestFrame, "HideStatus", QStringLiteral("&Hide Status"), kHideStatus);
    ClearTests2 = makeButton(TestFrame, "ClearTests2", QStringLiteral("&Clear Display"), kClearTests2);
    ClearTests2->setEnabled(false);

    Display = new QPlainTextEdit(client);
    Display->setObjectName(QStringLiteral("Display"));
    Display->setReadOnly(true);
    // A growing result list needs no undo history.
    Display->setUndoRedoEnabled(false);
    // Read only: Tab moves on to the next control.
    Display->setTabChangesFocus(true);
    Display->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Display->setFont(namedFont(QStringLiteral("Courier"), 9.75, QFont::Monospace));
    Display->raise();
    Display->setAccessibleName(QStringLiteral("Results"));
    Display->setAccessibleDescription(QStringLiteral("The result lines of the tests run, the newest at the end"));
    fitStatusPanel();
    setDisplayGeometry(kDisplayTop, kDisplayHeight);

    ExitTestButton = makeButton(client, "ExitTestButton", QStringLiteral("&Exit Test"), kExitTestButton);
    ExitTestButton->setEnabled(false);

    Label1 = makeLabel(client, "Label1", QStringLiteral("TDS 400"), kLabel1);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setFont(namedFont(QStringLiteral("MS Sans Serif"), 13.5, QFont::SansSerif));
    QPalette blue = Label1->palette();
    blue.setColor(Label1->foregroundRole(), QColor(0, 0, 255));
    Label1->setPalette(blue);
}

void MainForm::fitStatusPanel()
{
    // Every test line shows without scrolling: the list grows to hold them in its font, the panel
    // with it, and the display shown below the panel starts lower by as much.
    StatusList->addItems(QStringList(TestState::kTestCount, QStringLiteral("X")));
    const int rows = StatusList->sizeHintForRow(0) * TestState::kTestCount + 2 * StatusList->frameWidth();
    StatusList->clear();
    m_panelGrowth = std::max(0, Twips::fromPixelsY(rows, StatusList) - kStatusList.height);
    placeTwips(StatusList, Place{kStatusList.left, kStatusList.top, kStatusList.width, kStatusList.height + m_panelGrowth});
    placeTwips(TestFrame, Place{kTestFrame.left, kTestFrame.top, kTestFrame.width, kTestFrame.height + m_panelGrowth});

    // The panel's buttons hold their captions: side by side, ending where the design ends them, while
    // the two fit right of the list; one above the other otherwise.
    const int needed = std::max(FontFit::buttonNeeds(HideStatus).width(), FontFit::buttonNeeds(ClearTests2).width());
    const int width = std::max(kHideStatus.width, Twips::fromPixelsX(needed, HideStatus));
    const int right = kClearTests2.left + kClearTests2.width;
    const int gap = kClearTests2.left - kHideStatus.left - kHideStatus.width;
    if (2 * width + gap <= right - kHideStatus.left) {
        placeTwips(ClearTests2, Place{right - width, kClearTests2.top, width, kClearTests2.height});
        placeTwips(HideStatus, Place{right - 2 * width - gap, kHideStatus.top, width, kHideStatus.height});
        return;
    }
    const int column = std::min(width, right - kHideStatus.left);
    const int below = kHideStatus.top + kHideStatus.height + gap;
    placeTwips(HideStatus, Place{kHideStatus.left, kHideStatus.top, column, kHideStatus.height});
    placeTwips(ClearTests2, Place{kHideStatus.left, below, column, kClearTests2.height});
    const int bottom = below + kClearTests2.height + kStatusList.top - kTestFrame.top;
    if (bottom > kTestFrame.height + m_panelGrowth) {
        m_panelGrowth = bottom - kTestFrame.height;
        placeTwips(TestFrame, Place{kTestFrame.left, kTestFrame.top, kTestFrame.width, bottom});
    }
}

void MainForm::buildMenus()
{
    QMenuBar *bar = menuBar();
    // Always in the window, so the client area sits below it on every desktop.
    bar->setNativeMenuBar(false);
    QHash<QString, QMenu *> menus;
    for (const MenuEntry &entry : kMenus) {
        const QString name = QLatin1String(entry.name);
        const QString caption = QLatin1String(entry.caption);
        QMenu *parentMenu = menus.value(QLatin1String(entry.parent));
        QAction *action = nullptr;
        switch (entry.kind) {
        case Kind::Menu:
        case Kind::Submenu: {
            QMenu *menu = parentMenu ? parentMenu->addMenu(caption) : bar->addMenu(caption);
            menu->setObjectName(name);
            menus.insert(name, menu);
            action = menu->menuAction();
            break;
        }
        case Kind::Separator:
            action = parentMenu->addSeparator();
            break;
        case Kind::Command:
            action = new QAction(caption, this);
            bar->addAction(action);
            break;
        case Kind::Item:
        case Kind::Checkable:
            action = parentMenu->addAction(caption);
            action->setCheckable(entry.kind == Kind::Checkable);
            break;
        }
        action->setObjectName(name);
        action->setEnabled(entry.enabled);
        m_menuItems.insert(name, action);
        if (entry.kind == Kind::Item || entry.kind == Kind::Checkable || entry.kind == Kind::Command)
            connect(action, &QAction::triggered, this, [this, action, name] { runMenuItem(action, name); });
    }
}

void MainForm::connectButtons()
{
    connect(HideStatus, &QPushButton::clicked, this, [this] {
        requestCommand(QStringLiteral("HideStatus"), [this] { return HideStatus->isEnabled(); });
    });
    connect(ClearTests2, &QPushButton::clicked, this, [this] {
        requestCommand(QStringLiteral("ClearTests2"), [this] { return ClearTests2->isEnabled(); });
    });
    connect(ExitTestButton, &QPushButton::clicked, this, [this] {
        // The running test sees the flag at its next check; a second click has nothing to add.
        ExitTestButton->setEnabled(false);
        requestCommand(QStringLiteral("ExitTest"), [] { return true; });
    });
}

void MainForm::setCommand(const QString &name, std::function<void()> handler)
{
    m_commands.insert(name, std::move(handler));
}

void MainForm::setFirstActivation(std::function<void()> hook)
{
    m_firstActivation = std::move(hook);
}

void MainForm::setCloseHandler(std::function<void()> hook)
{
    m_closeHandler = std::move(hook);
}

void MainForm::setCloseQuestion(std::function<bool()> question)
{
    m_closeQuestion = std::move(question);
}

QAction *MainForm::menuItem(const QString &name) const
{
    return m_menuItems.value(name);
}

bool MainForm::reachesRunningTest(const QString &name)
{
    // A test runs inside its command and lets events run; only "&Exit Test" and the panel's view switch
    // may reach it from there, so no second command starts inside the first.
    return name == QLatin1String("ExitTest") || name == QLatin1String("HideStatus");
}

void MainForm::requestCommand(const QString &name, const std::function<bool()> &stillEnabled)
{
    // The command runs from the event loop once the click, key or accessibility call that pressed it has
    // returned: whoever pressed gets the answer at once, while a test may run for minutes. A press while
    // another command waits or runs is refused as it always was, and one waiting command is not doubled.
    if (m_waiting.contains(name) || (!reachesRunningTest(name) && (m_commandRunning || waitingCommand())))
        return;
    m_waiting.insert(name);
    QMetaObject::invokeMethod(
        this,
        [this, name, stillEnabled] {
            m_waiting.remove(name);
            // What was disabled meanwhile is not run.
            if (stillEnabled())
                runCommand(name);
        },
        Qt::QueuedConnection);
}

bool MainForm::waitingCommand() const
{
    return std::any_of(m_waiting.cbegin(), m_waiting.cend(), [](const QString &name) { return !reachesRunningTest(name); });
}

void MainForm::runCommand(const QString &name)
{
    if (m_commandRunning && !reachesRunningTest(name))
        return;
    const auto handler = m_commands.constFind(name);
    if (handler != m_commands.constEnd() && *handler) {
        // A copy, so a handler that registers commands does not pull the running one from under itself.
        const std::function<void()> run = *handler;
        const bool outer = !m_commandRunning;
        m_commandRunning = true;
        const auto done = qScopeGuard([this, outer] {
            if (outer)
                m_commandRunning = false;
        });
        run();
    } else if (name == QLatin1String("FExit")) {
        close();
    }
}

void MainForm::runMenuItem(QAction *action, const QString &name)
{
    // A check mark changes only when the command sets it, never by the click alone.
    if (action->isCheckable())
        action->setChecked(!action->isChecked());
    requestCommand(name, [action] { return action->isEnabled(); });
}

void MainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    centreOnScreen();
    // After the window has painted, from the event loop.
    QMetaObject::invokeMethod(this, &MainForm::firstActivate, Qt::QueuedConnection);
}

void MainForm::firstActivate()
{
    if (m_activated)
        return;
    m_activated = true;
    if (m_firstActivation)
        m_firstActivation();
}

void MainForm::closeEvent(QCloseEvent *event)
{
    // The closing sequence lets events run; a second close meanwhile must not start it again.
    // A second close while the question is open is the same close, asked once.
    if (m_closing || m_askingClose) {
        event->ignore();
        return;
    }
    if (m_closeQuestion) {
        m_askingClose = true;
        const bool goOn = m_closeQuestion();
        m_askingClose = false;
        if (!goOn) {
            event->ignore();
            return;
        }
    }
    m_closing = true;
    if (m_closeHandler)
        m_closeHandler();
    event->accept();
}

void MainForm::centreOnScreen()
{
    const QScreen *shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shownOn)
        return;
    const QRect area = shownOn->availableGeometry();
    const QRect frame = WindowGuard::frameRect(this);
    move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
    WindowGuard::keepOnScreen(this);
}

QAction *MainForm::menuAction(Menu menu) const
{
    switch (menu) {
    case Menu::File:
        return menuItem(QStringLiteral("F"));
    case Menu::PV:
        return menuItem(QStringLiteral("P"));
    case Menu::Utilities:
        return menuItem(QStringLiteral("U"));
    case Menu::View:
        return menuItem(QStringLiteral("V"));
    case Menu::About:
        return menuItem(QStringLiteral("A"));
    }
    return nullptr;
}

QAction *MainForm::itemAction(Item item) const
{
    switch (item) {
    case Item::CreateLogFile:
        return menuItem(QStringLiteral("CreateLogFile"));
    case Item::AppendLogFile:
        return menuItem(QStringLiteral("AppendLogFile"));
    case Item::CloseLogFile:
        return menuItem(QStringLiteral("CloseLogFile"));
    case Item::PrintStart:
        return menuItem(QStringLiteral("PrintStart"));
    case Item::DisableAuto:
        return menuItem(QStringLiteral("DisableAuto"));
    case Item::ShowTestStatus:
        return menuItem(QStringLiteral("ShowTestStatus"));
    case Item::ClearTests:
        return menuItem(QStringLiteral("ClearTests"));
    case Item::ClearTests2:
    case Item::ExitTestButton:
        break;
    }
    return nullptr;
}

QAbstractButton *MainForm::itemButton(Item item) const
{
    if (item == Item::ClearTests2)
        return ClearTests2;
    if (item == Item::ExitTestButton)
        return ExitTestButton;
    return nullptr;
}

void MainForm::setTitle(const QString &title)
{
    setWindowTitle(title);
}

QString MainForm::title() const
{
    return windowTitle();
}

void MainForm::setMenuEnabled(Menu menu, bool enabled)
{
    menuAction(menu)->setEnabled(enabled);
    if (menu == Menu::View)
        lockPanelButton();
}

void MainForm::lockPanelButton()
{
    // The panel's "&Clear Display" is the View menu's "&Clear Display/Status": locked with its menu.
    ClearTests2->setEnabled(m_clearTests2Enabled && menuAction(Menu::View)->isEnabled());
}

bool MainForm::menuEnabled(Menu menu) const
{
    return menuAction(menu)->isEnabled();
}

void MainForm::setItemEnabled(Item item, bool enabled)
{
    if (item == Item::ClearTests2) {
        m_clearTests2Enabled = enabled;
        lockPanelButton();
    } else if (QAction *action = itemAction(item))
        action->setEnabled(enabled);
    else if (QAbstractButton *button = itemButton(item))
        button->setEnabled(enabled);
}

bool MainForm::itemEnabled(Item item) const
{
    if (item == Item::ClearTests2)
        return m_clearTests2Enabled;
    if (const QAction *action = itemAction(item))
        return action->isEnabled();
    if (const QAbstractButton *button = itemButton(item))
        return button->isEnabled();
    return false;
}

void MainForm::setItemChecked(Item item, bool checked)
{
    if (QAction *action = itemAction(item)) {
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

bool MainForm::itemChecked(Item item) const
{
    const QAction *action = itemAction(item);
    return action && action->isChecked();
}

void MainForm::setItemCaption(Item item, const QString &caption)
{
    if (QAction *action = itemAction(item))
        action->setText(caption);
    else if (QAbstractButton *button = itemButton(item))
        button->setText(caption);
}

QString MainForm::itemCaption(Item item) const
{
    if (const QAction *action = itemAction(item))
        return action->text();
    if (const QAbstractButton *button = itemButton(item))
        return button->text();
    return {};
}

bool MainForm::displayIsEmpty() const
{
    return Display->document()->isEmpty();
}

QString MainForm::displayText() const
{
    // The raw text keeps every character as written (the plain-text form would turn a no-break space
    // into a blank); each paragraph is one display line.
    QString text = Display->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, kCrLf);
    return text;
}

void MainForm::setDisplayText(const QString &text)
{
    QString lines = text;
    lines.replace(kCrLf, QStringLiteral("\n"));
    Display->setPlainText(lines);
}

void MainForm::appendDisplayLine(const QString &line)
{
    if (displayIsEmpty()) {
        setDisplayText(line);
        return;
    }
    QString text = line;
    text.replace(kCrLf, QStringLiteral("\n"));
    // A new paragraph at the end: constant cost however long the display already is.
    QTextCursor end(Display->document());
    end.movePosition(QTextCursor::End);
    end.insertBlock();
    end.insertText(text);
}

void MainForm::showDisplayEnd()
{
    Display->setFocus(Qt::OtherFocusReason);
    QTextCursor caret = Display->textCursor();
    caret.movePosition(QTextCursor::End);
    caret.movePosition(QTextCursor::StartOfBlock);
    Display->setTextCursor(caret);
    Display->ensureCursorVisible();
}

void MainForm::setDisplayGeometry(int top, int height)
{
    m_displayTop = top;
    m_displayHeight = height;
    // Below the panel, the display starts as much lower as the panel grew; its bottom stays.
    const int lowered = top > 0 ? std::min(m_panelGrowth, height) : 0;
    placeTwips(Display, Place{kDisplayLeft, top + lowered, kDisplayWidth, height - lowered});
    // A panel the display covers is not there for the keyboard or a screen reader either.
    TestFrame->setVisible(top > 0);
}

void MainForm::setStatusLines(const QStringList &lines)
{
    StatusList->clear();
    StatusList->addItems(lines);
}

void MainForm::setCountText(int index, const QString &text)
{
    if (index >= 0 && index < static_cast<int>(Label2.size())) {
        Label2[static_cast<std::size_t>(index)]->setText(text);
        nameByCaption(Label2[static_cast<std::size_t>(index)]);
    }
}

QString MainForm::countText(int index) const
{
    if (index >= 0 && index < static_cast<int>(Label2.size()))
        return Label2[static_cast<std::size_t>(index)]->text();
    return {};
}

void MainForm::setFailedCountRed(bool red)
{
    QLabel *failed = Label2[1];
    QPalette palette = failed->palette();
    const QColor colour = red ? QColor(255, 0, 0) : QApplication::palette().color(QPalette::ButtonText);
    palette.setColor(failed->foregroundRole(), colour);
    failed->setPalette(palette);
}

void MainForm::setLogFileLabel(const QString &text)
{
    Label8->setText(text);
    nameByCaption(Label8);
}

void MainForm::nameByCaption(QLabel *value)
{
    // The caption whose buddy the value is: "Pass: 3", "Log File: PV20270105-0014".
    for (QLabel *caption : {Label4, Label5, Label6, Label7})
        if (caption->buddy() == value)
            value->setAccessibleName(caption->text() + QLatin1Char(' ') + value->text());
}

void MainForm::setScopeLabel(const QString &text)
{
    Label1->setText(text);
}

void MainForm::setMousePointer(Pointer pointer)
{
    // One pointer for the whole program, not a stack: setting the hourglass twice needs one reset.
    if (pointer == Pointer::Hourglass) {
        if (m_hourglass)
            QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_hourglass = true;
    } else if (m_hourglass) {
        QApplication::restoreOverrideCursor();
        m_hourglass = false;
    }
}
