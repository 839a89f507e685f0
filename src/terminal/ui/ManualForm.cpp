/*
 * Builds the terminal's window, turns clicks, keys and menu picks into calls on the Terminal
 * object, and shows the control states that object holds. Input runs from a signal or the event
 * filter into a terminal function; output comes back through refresh(), which carries the states
 * over to the widgets. Id All, Send, Exit and the menu items go through runLater(), so one of them
 * at a time is waiting or running. The frames, the menus and the connections are made in that
 * order, each needing the one before, and TerminalLoad follows when all the widgets exist. A
 * transfer runs on a second thread while a local event loop keeps the window painting.
 */
#include "terminal/ui/ManualForm.h"

#include "about/AboutText.h"

#include "core/ui/Twips.h"
#include "terminal/DataFiles.h"
#include "terminal/MessageLists.h"
#include "terminal/OutgoingEditing.h"
#include "terminal/SendMessage.h"
#include "terminal/SyntaxCheck.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/SyntaxCheckForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextDocument>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <thread>

namespace {

// In twips, 1440 to the inch: at 96 dpi, 15 to the pixel, the window opens at 433 by 507 pixels.
constexpr int kClientWidth = 6495;
constexpr int kClientHeight = 7605;
// Time between two BlinkTick calls while the terminal has its timer enabled: five ticks a second.
constexpr int kBlinkMs = 200;

// The key codes the outgoing box's key release knows, from Qt's keys.
struct KeyCode
{
    int qtKey;
    int code;
};
// Return and the keypad's Enter share code 13. Function keys and letters are missing here because
// keyCodeOf() works them out; a key found by neither way gets 0.
constexpr KeyCode kKeyCodes[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Clear, 12},   {Qt::Key_Return, 13},  {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17},  {Qt::Key_Alt, 18},     {Qt::Key_Pause, 19},   {Qt::Key_CapsLock, 20},
    {Qt::Key_Space, 32},    {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},     {Qt::Key_Up, 38},       {Qt::Key_Right, 39},   {Qt::Key_Down, 40},    {Qt::Key_Select, 41},
    {Qt::Key_Print, 42},    {Qt::Key_Execute, 43},  {Qt::Key_SysReq, 44},  {Qt::Key_Insert, 45},  {Qt::Key_Delete, 46},
    {Qt::Key_Help, 47},     {Qt::Key_NumLock, 144}, {Qt::Key_Meta, 91},
};

// Gives 0 for a key without a code, digits and punctuation among them, so a caller can't tell
// those apart by the result.
int keyCodeOf(int qtKey)
{
    // Qt numbers F1 to F16 without a gap, so the offset carries over: F5 is 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F16)
        return 112 + (qtKey - Qt::Key_F1);
    for (const KeyCode &k : kKeyCodes)
        if (k.qtKey == qtKey)
            return k.code;
    // Qt's letter keys already have the value wanted, Key_A being 65 and Key_Z 90, whether or not
    // Shift is down.
    return qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z ? qtKey : 0;
}

// "Name (*.ext)|*.ext|..." into Qt's "Name (*.ext);;..." form.
QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList names;
    // The parts come in pairs, name then pattern, and the name already holds the pattern in
    // brackets, where Qt looks for it. "Text (*.txt)|*.txt|All (*.*)|*.*" splits into four parts;
    // 0 and 2 are kept and give "Text (*.txt);;All (*.*)".
    for (qsizetype i = 0; i < parts.size(); i += 2)
        names.append(parts[i]);
    return names.join(QStringLiteral(";;"));
}

// Starts from the widget's own font, so the family stays and just weight and size change. The size
// is in points and follows the screen's dpi.
QFont boldFont(const QWidget *widget, double points)
{
    QFont font = widget->font();
    font.setBold(true);
    font.setPointSizeF(points);
    return font;
}

// A reply line is the address, ": " and 50 characters; the help text's lines are no longer. The box
// holds that many characters of its font beside its vertical scroll bar, at any dpi.
constexpr int kIncomingChars = 54;

// Measures the box's present font, so the font must be set before this is called.
int incomingBoxWidth(const QPlainTextEdit *box)
{
    const int text = box->fontMetrics().horizontalAdvance(QString(kIncomingChars, QLatin1Char('M')));
    // The document's margin lies on both sides of the text and may be a fraction; rounding up
    // keeps the last character from being cut.
    const int margins = 2 * static_cast<int>(std::ceil(box->document()->documentMargin()));
    // The text cursor's pixel at the end of a line.
    constexpr int kCursor = 1;
    return text + margins + kCursor + 2 * box->frameWidth() + box->verticalScrollBar()->sizeHint().width();
}

// Received bytes as they came; a NUL would end the text in the box's drawing, so it shows as its symbol.
QString shownText(QString text)
{
    return text.replace(QChar(0), QChar(0x2400));
}

// A device's button is named with its address for a screen reader; a button without a device says so.
QString addressName(const QString &address, int slot)
{
    // Slots count from 0 and the spoken number from 1: slot 0 without a device reads "button 1, no
    // device".
    if (address.isEmpty())
        return QStringLiteral("Device Address, button %1, no device").arg(slot + 1);
    return QStringLiteral("Device Address %1").arg(address);
}

} // namespace

// The terminal is handed this window as its view while no control exists yet. TerminalLoad
// therefore stays last: refresh() uses the controls and menu items without checking them for null.
ManualForm::ManualForm(Station &station, QWidget *parent)
    : QDialog(parent)
    , m_terminal(station, *this)
{
    setObjectName(QStringLiteral("ManualForm"));
    buildFrames();
    buildMenus();
    connectControls();
    resize(Twips::toPixels(QSize(kClientWidth, kClientHeight), this));
    TerminalLoad(m_terminal);
}

ManualForm::~ManualForm()
{
    // The wait cursor belongs to the whole application, so a window destroyed while busy would
    // leave it behind. When not busy this does nothing.
    setBusy(false);
}

void ManualForm::open(Station &station, QWidget *parent)
{
    ManualForm form(station, parent);
    // On an ordinary close closeEvent() ends this loop after TerminalUnload, so the form is
    // destroyed with its terminal already unloaded.
    form.exec();
}

// Makes a check box tied to one terminal option in both directions: a click stores the option, and
// refresh() sets the box from it through m_optionBoxes. The box has no parent until a layout takes
// it.
QCheckBox *ManualForm::optionBox(const QString &caption, TerminalOption option)
{
    auto *box = new QCheckBox(caption);
    m_optionBoxes.append({box, option});
    // clicked comes from the user alone; setChecked() in refresh() doesn't emit it, so showing a
    // state never stores it again.
    connect(box, &QCheckBox::clicked, this, [this, option](bool checked) { m_terminal.setOption(option, checked); });
    return box;
}

void ManualForm::buildFrames()
{
    // Becomes the window's layout; buildMenus() fetches it with layout() to attach the menu bar,
    // so the frames must be built first.
    auto *top = new QVBoxLayout(this);

    Frame1 = new QGroupBox(QStringLiteral("Device Address"));
    auto *f1 = new QGridLayout(Frame1);
    auto *row = new QHBoxLayout;
    row->setSpacing(1);
    for (int i = 0; i < TerminalControls::kAddressButtons; ++i) {
        auto *button = new QPushButton;
        // A checkable button flips by itself when clicked; refresh() then sets the check by
        // pressedButton, so at most one stays down.
        button->setCheckable(true);
        button->setToolTip(QStringLiteral("Double Click for Syntax Check"));
        button->setFixedWidth(Twips::toPixelsX(390, this));
        // QPushButton has no double-click signal; eventFilter() picks the double click up.
        button->installEventFilter(this);
        AddressButton[static_cast<size_t>(i)] = button;
        row->addWidget(button);
    }
    f1->addLayout(row, 0, 0, 1, 3);
    IdAll = new QPushButton(QStringLiteral("&Id All"));
    IdAll->setToolTip(QStringLiteral("Send ID? to all devices"));
    IDQuery = optionBox(QStringLiteral("I&D?"), TerminalOption::ID);
    IDNQuery = optionBox(QStringLiteral("*ID&N?"), TerminalOption::IDN);
    f1->addWidget(IdAll, 1, 0);
    f1->addWidget(IDQuery, 1, 1);
    f1->addWidget(IDNQuery, 1, 2);
    top->addWidget(Frame1);

    Frame2 = new QGroupBox(QStringLiteral("Outgoing Message"));
    auto *f2 = new QGridLayout(Frame2);
    DeleteOutgoingMessageEntry = new QPushButton(QStringLiteral("X"));
    DeleteOutgoingMessageEntry->setFont(boldFont(this, 12));
    // Alt+X is Exit's: the button's key is Alt+Delete, which a screen reader announces as its shortcut.
    DeleteOutgoingMessageEntry->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Delete));
    DeleteOutgoingMessageEntry->setToolTip(QStringLiteral("Delete the selected entry"));
    // "X" says nothing read aloud.
    DeleteOutgoingMessageEntry->setAccessibleName(QStringLiteral("Delete Entry"));
    DeleteOutgoingMessageEntry->setFixedWidth(Twips::toPixelsX(375, this));
    SendMessageList = new QComboBox;
    // The edit field exists only once the box is editable, so this precedes the calls on
    // lineEdit() below.
    SendMessageList->setEditable(true);
    // An editable box brings its own completer, which would finish typed text by itself and so
    // interfere with what the terminal does on each edit.
    SendMessageList->setCompleter(nullptr);
    // The entries are the terminal's list; Enter in the box must not add one that refresh()
    // doesn't know of.
    SendMessageList->setInsertPolicy(QComboBox::NoInsert);
    SendMessageList->setDuplicatesEnabled(true);
    // The box passes its keys on to its edit field without the edit's filters: both are watched.
    SendMessageList->installEventFilter(this);
    SendMessageList->lineEdit()->installEventFilter(this);
    SendMessageList->setAccessibleName(QStringLiteral("Outgoing Message"));
    SendMessageList->lineEdit()->setAccessibleName(QStringLiteral("Outgoing Message"));
    SendMessageList->setAccessibleDescription(QStringLiteral("The message to send, typed or picked from the list"));
    CheckListForMatch = optionBox(QStringLiteral("Find ma&tching commands"), TerminalOption::FindMatching);
    Caps = optionBox(QStringLiteral("C&APS"), TerminalOption::Caps);
    ClearHistory = new QPushButton(QStringLiteral("R&estore"));
    ClearHistory->setToolTip(QStringLiteral("Reset Outgoing Messages to saved entries"));
    SendMessage = new QPushButton(QStringLiteral("&Send"));
    SendMessage->setToolTip(QStringLiteral("Send Message to Seleceted Device"));
    AllowMultipleCommands = optionBox(QStringLiteral("Allow multi&ple entries of commands"), TerminalOption::AllowMultiple);
    Label2 = new QLabel(QStringLiteral("Add to end of Outgoing Message:"));
    AddCR = optionBox(QStringLiteral("C&R"), TerminalOption::AddCR);
    AddLF = optionBox(QStringLiteral("&LF"), TerminalOption::AddLF);
    SelectNextListItem = optionBox(QStringLiteral("Select next &Outgiong Message after send"), TerminalOption::SelectNext);
    Label1 = new QLabel(QStringLiteral("File:"));
    OutGoingFile = new QLabel;
    auto *entry = new QHBoxLayout;
    entry->addWidget(DeleteOutgoingMessageEntry);
    entry->addWidget(SendMessageList, 1);
    f2->addLayout(entry, 0, 0, 1, 4);
    f2->addWidget(CheckListForMatch, 1, 0, 1, 2);
    f2->addWidget(Caps, 1, 2);
    f2->addWidget(ClearHistory, 1, 3);
    f2->addWidget(AllowMultipleCommands, 2, 0, 1, 3);
    f2->addWidget(SendMessage, 2, 3);
    auto *ends = new QHBoxLayout;
    ends->addWidget(Label2);
    ends->addWidget(AddCR);
    ends->addWidget(AddLF);
    ends->addStretch();
    f2->addLayout(ends, 3, 0, 1, 4);
    f2->addWidget(SelectNextListItem, 4, 0, 1, 4);
    auto *file = new QHBoxLayout;
    file->addWidget(Label1);
    file->addWidget(OutGoingFile, 1);
    f2->addLayout(file, 5, 0, 1, 4);
    top->addWidget(Frame2);

    Frame3 = new QGroupBox(QStringLiteral("Addr   Incoming Message"));
    auto *f3 = new QGridLayout(Frame3);
    ReceivedMessages = new QPlainTextEdit;
    ReceivedMessages->setReadOnly(true);
    ReceivedMessages->setTabChangesFocus(true);
    ReceivedMessages->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Kept on at all times because incomingBoxWidth() reckons with it; the room for text stays the
    // same however many lines there are.
    ReceivedMessages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ReceivedMessages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont courier(QStringLiteral("Courier New"));
    courier.setPointSizeF(9);
    courier.setStyleHint(QFont::Monospace);
    courier.setFixedPitch(true);
    ReceivedMessages->setFont(courier);
    // After setFont(), since the width is measured in the font the box has at this moment.
    ReceivedMessages->setMinimumWidth(incomingBoxWidth(ReceivedMessages));
    ReceivedMessages->installEventFilter(this);
    ReceivedMessages->setAccessibleName(QStringLiteral("Incoming Message"));
    ReceivedMessages->setAccessibleDescription(QStringLiteral("Each reply after its device's address, the newest on top"));
    Command_Exit = new QPushButton(QStringLiteral("E&xit"));
    ReceivedCharacters = new QLabel;
    Label6 = new QLabel(QStringLiteral("Bytes Received"));
    SyntaxErrorMessage = new QLabel(QStringLiteral("Syntax Error"));
    SyntaxErrorMessage->setFont(boldFont(this, 12));
    SyntaxErrorMessage->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    ClearIncoming = new QPushButton(QStringLiteral("&Clear"));
    ClearIncoming->setToolTip(QStringLiteral("Clear Incoming Message window"));
    f3->addWidget(ReceivedMessages, 0, 0, 1, 5);
    f3->addWidget(ReceivedCharacters, 1, 0);
    f3->addWidget(Label6, 1, 1);
    f3->addWidget(SyntaxErrorMessage, 1, 2);
    f3->addWidget(ClearIncoming, 1, 3);
    f3->addWidget(Command_Exit, 1, 4);
    top->addWidget(Frame3, 1);

    // Set up but not started; refresh() starts and stops it as the terminal's timerEnabled says.
    Timer1 = new QTimer(this);
    Timer1->setInterval(kBlinkMs);
    // Enter sends from the outgoing box; no button of the window is a default button.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
}

// The name is the action's object name and its key in m_items. connectControls() and refresh()
// look items up by the same spelling and use the result unchecked, so a renamed item must be
// renamed there too.
QAction *ManualForm::addItem(QMenu *menu, const QString &name, const QString &caption, bool checkable)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    action->setCheckable(checkable);
    m_items.insert(name, action);
    return action;
}

void ManualForm::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    layout()->setMenuBar(m_menuBar);
    QMenu *file = m_menuBar->addMenu(QStringLiteral("&File"));
    // The action that stands for the menu itself; disabling such an action greys the whole menu,
    // as refresh() does with "History".
    m_items.insert(QStringLiteral("File"), file->menuAction());
    addItem(file, QStringLiteral("SelectDevice"), QStringLiteral("Select &Device"));
    addItem(file, QStringLiteral("EnableSyntaxCheck"), QStringLiteral("Syntax &Check"));
    file->addSeparator()->setObjectName(QStringLiteral("Fs1"));
    addItem(file, QStringLiteral("AutoClear"), QStringLiteral("Auto Clear &Incoming Message Box"), true);
    addItem(file, QStringLiteral("SendtoFileOnce"), QStringLiteral("Send Received Data To File &Once"), true);
    addItem(file, QStringLiteral("SendToFile"), QStringLiteral("Send Received Data To File &All the Time"), true);
    file->addSeparator()->setObjectName(QStringLiteral("Fs2"));
    addItem(file, QStringLiteral("DisplayFile"), QStringLiteral("Show Data &File"));
    addItem(file, QStringLiteral("SendToDevice"), QStringLiteral("&Send Data From File to Selected Device"));
    file->addSeparator()->setObjectName(QStringLiteral("Fs3"));
    addItem(file, QStringLiteral("Quit"), QStringLiteral("E&xit"));

    QMenu *history = m_menuBar->addMenu(QStringLiteral("&Message Lists"));
    m_items.insert(QStringLiteral("History"), history->menuAction());
    addItem(history, QStringLiteral("SortMessageList"), QStringLiteral("Sort Outgoing &Message List"));
    addItem(history, QStringLiteral("ClrMessageList"), QStringLiteral("&Clear Outgoing Message List"));
    addItem(history, QStringLiteral("SaveMessageList"), QStringLiteral("&Save Outgoing Message List"));
    addItem(history, QStringLiteral("LoadStartupMessageList"), QStringLiteral("&Reload Start Up Outgoing Message List"));
    history->addSeparator()->setObjectName(QStringLiteral("Ms1"));
    addItem(history, QStringLiteral("RestoreMessageList"), QStringLiteral("Restore &Default Outgoing Message List"));
    history->addSeparator()->setObjectName(QStringLiteral("Ms2"));
    addItem(history, QStringLiteral("ImportAlternateMessageList"), QStringLiteral("Load an &Alternate Outgoing Message List"));
    addItem(history, QStringLiteral("SaveAlternateMessageList"), QStringLiteral("Save an Alternate &Outgoing Message List"));
    history->addSeparator()->setObjectName(QStringLiteral("Ms3"));
    addItem(history, QStringLiteral("ClrIncoming"), QStringLiteral("Clear &Incoming Message List"));

    QAction *help = m_menuBar->addAction(QStringLiteral("&Help"));
    m_items.insert(QStringLiteral("Help"), help);
    QAction *about = m_menuBar->addAction(QStringLiteral("A&bout"));
    m_items.insert(QStringLiteral("About"), about);
}

// Runs once, after the frames and menus exist. The lambdas hold a reference to m_terminal, a
// member, so it stays good after this function returns.
void ManualForm::connectControls()
{
    Terminal &t = m_terminal;
    for (int k = 0; k < TerminalControls::kAddressButtons; ++k)
        connect(AddressButton[static_cast<size_t>(k)], &QPushButton::clicked, this, [this, k] {
            // Called straight from the click, not through runLater(). Clicking the button that is
            // already down has just released it, so the refresh that follows is needed to show
            // pressedButton again.
            m_terminal.AddressClick(k);
            refresh();
        });
    // Inside the class IdAll means the button; the :: reaches the terminal's function of that
    // name. The same goes for SendMessage, ClearIncoming and DeleteOutgoingMessageEntry.
    connect(IdAll, &QPushButton::clicked, this, [this, &t] { runLater([&t] { ::IdAll(t); }); });
    connect(DeleteOutgoingMessageEntry, &QPushButton::clicked, this, [&t] { ::DeleteOutgoingMessageEntry(t); });
    connect(ClearHistory, &QPushButton::clicked, this, [&t] { ::LoadStartupMessageList(t); });
    connect(SendMessage, &QPushButton::clicked, this, [this, &t] {
        runLater([&t] { ::SendMessage(t); });
    });
    connect(ClearIncoming, &QPushButton::clicked, this, [&t] { ::ClearIncoming(t); });
    // Closing may ask whether to save the list: after the click has returned, too.
    connect(Command_Exit, &QPushButton::clicked, this, [this] { runLater([this] { close(); }); });
    // textEdited, unlike textChanged, stays silent on setText(), so refresh() writing the text
    // doesn't come back as typing.
    connect(SendMessageList->lineEdit(), &QLineEdit::textEdited, this, [&t](const QString &text) { ::OutgoingTextEdited(t, text); });
    // activated comes when the user picks an entry, even the current one again, and not from
    // setCurrentIndex().
    connect(SendMessageList, &QComboBox::activated, this, [&t](int index) { ::OutgoingChosen(t, index); });
    connect(Timer1, &QTimer::timeout, this, [&t] { ::BlinkTick(t); });

    // Each name here must have been entered in m_items by buildMenus(); a name without an item
    // would give a null action below.
    const QList<QPair<QString, std::function<void()>>> commands = {
        {QStringLiteral("SelectDevice"), [&t] { t.SelectDevice(); }},
        {QStringLiteral("EnableSyntaxCheck"), [&t] { ::OpenSyntaxCheck(t); }},
        {QStringLiteral("AutoClear"), [&t] { ::AutoClear(t); }},
        {QStringLiteral("SendtoFileOnce"), [&t] { ::SendtoFileOnce(t); }},
        {QStringLiteral("SendToFile"), [&t] { ::SendToFile(t); }},
        {QStringLiteral("DisplayFile"), [&t] { ::DisplayFile(t); }},
        {QStringLiteral("SendToDevice"), [&t] { ::SendToDevice(t); }},
        {QStringLiteral("Quit"), [this] { close(); }},
        {QStringLiteral("SortMessageList"), [&t] { ::SortMessageList(t); }},
        {QStringLiteral("ClrMessageList"), [&t] { ::ClrMessageList(t); }},
        {QStringLiteral("SaveMessageList"), [&t] { ::SaveMessageList(t); }},
        {QStringLiteral("LoadStartupMessageList"), [&t] { ::LoadStartupMessageList(t); }},
        {QStringLiteral("RestoreMessageList"), [&t] { ::RestoreMessageList(t); }},
        {QStringLiteral("ImportAlternateMessageList"), [&t] { ::ImportAlternateMessageList(t); }},
        {QStringLiteral("SaveAlternateMessageList"), [&t] { ::SaveAlternateMessageList(t); }},
        {QStringLiteral("ClrIncoming"), [&t] { ::ClearIncoming(t); }},
        {QStringLiteral("Help"), [&t] { ::ShowHelp(t); }},
        {QStringLiteral("About"), [&t] { t.About(); }},
    };
    for (const auto &command : commands) {
        QAction *action = m_items.value(command.first);
        // A copy for the lambda to keep, since the list ends with this function.
        const std::function<void()> run = command.second;
        connect(action, &QAction::triggered, this, [this, action, run] {
            // A check mark follows the terminal's state, never the click alone.
            refresh();
            runLater([action, run] {
                // Looked at again when the command's turn comes: the state may have changed since
                // the pick, and a disabled item must not run.
                if (action->isEnabled())
                    run();
            });
        });
    }
}

void ManualForm::runLater(const std::function<void()> &command)
{
    // From the event loop once the press (a click, a key, an accessibility call) has returned, so whoever
    // pressed gets the answer at once while a transfer or a dialog takes its time. A press while a
    // command waits or runs adds nothing: no command runs twice or inside another.
    if (m_commandWaiting || m_commandRunning)
        return;
    // Set at the press, not at the start, so a second press before the event loop gets here is
    // dropped as well.
    m_commandWaiting = true;
    QMetaObject::invokeMethod(
        this,
        [this, command] {
            m_commandWaiting = false;
            // A window that closed in the meantime has unloaded its terminal; the waiting command
            // is dropped.
            if (m_closed)
                return;
            m_commandRunning = true;
            // Released when the lambda ends, after the refresh and also if the command throws;
            // left set, it would block every later command.
            const auto done = qScopeGuard([this] { m_commandRunning = false; });
            command();
            refresh();
        },
        Qt::QueuedConnection);
}

// Copies the terminal's states to the widgets and may be called as often as wanted. Where a write
// would disturb the user, by moving the caret, the scroll position or the timer's phase, it
// compares first and leaves an equal value alone.
void ManualForm::refresh()
{
    const TerminalControls &c = m_terminal.controls();
    setWindowTitle(c.caption);
    for (int k = 0; k < TerminalControls::kAddressButtons; ++k) {
        const auto i = static_cast<size_t>(k);
        QPushButton *button = AddressButton[i];
        button->setText(c.addressCaption[i]);
        button->setAccessibleName(addressName(c.addressCaption[i], k));
        button->setEnabled(c.addressEnabled[i]);
        // A pressedButton that matches no slot leaves all the buttons up.
        button->setChecked(c.pressedButton == k);
        QFont font = button->font();
        font.setBold(c.addressBold[i]);
        button->setFont(font);
        button->setStyleSheet(c.addressBlue[i] ? QStringLiteral("color: rgb(0, 0, 255);") : QString());
    }
    IdAll->setEnabled(c.idAllEnabled);
    for (const auto &box : m_optionBoxes) {
        const QSignalBlocker blocker(box.first);
        box.first->setChecked(c[box.second]);
    }
    DeleteOutgoingMessageEntry->setEnabled(c.deleteEnabled);
    SendMessageList->setEnabled(c.sendListEnabled);
    {
        const QSignalBlocker blocker(SendMessageList);
        // List, then index, then text: refilling the list and setting the index both change the
        // edit field, so the terminal's outgoing text has to be written last or it would be lost.
        // m_shownList spares the refill when the list is the same.
        if (m_shownList != c.list) {
            SendMessageList->clear();
            SendMessageList->addItems(c.list);
            m_shownList = c.list;
        }
        if (SendMessageList->currentIndex() != c.listIndex)
            SendMessageList->setCurrentIndex(c.listIndex);
        QLineEdit *edit = SendMessageList->lineEdit();
        // setText() moves the caret to the end and drops the selection and the undo steps, so
        // equal text is not written again.
        if (edit->text() != c.outgoingText)
            edit->setText(c.outgoingText);
        // A negative start leaves the selection alone. Otherwise the characters are selected
        // backwards, which puts the caret in front: start 3 and length 4 become setSelection(7,
        // -4), selecting positions 3 to 6 with the caret at 3. Length 0 just places the caret.
        if (c.selectionStart >= 0)
            edit->setSelection(c.selectionStart + c.selectionLength, -c.selectionLength);
    }
    ClearHistory->setEnabled(c.restoreEnabled);
    SendMessage->setEnabled(c.sendEnabled);
    OutGoingFile->setText(c.outGoingFile);
    const QString shown = shownText(c.received);
    // toPlainText() ends its lines with \n alone. Without taking out the \r, "A\r\nB" would look
    // changed at each refresh, and rewriting it would throw away the scroll position and
    // selection.
    if (ReceivedMessages->toPlainText() != QString(shown).remove(QLatin1Char('\r')))
        ReceivedMessages->setPlainText(shown);
    ReceivedCharacters->setText(c.receivedCharacters);
    SyntaxErrorMessage->setVisible(c.syntaxErrorVisible);
    ClearIncoming->setEnabled(c.clearEnabled);
    // Starting a running timer begins its interval anew; refreshes less than 200 ms apart would
    // then hold off the tick for good.
    if (c.timerEnabled != Timer1->isActive()) {
        if (c.timerEnabled)
            Timer1->start();
        else
            Timer1->stop();
    }

    m_items.value(QStringLiteral("EnableSyntaxCheck"))->setEnabled(c.syntaxCheckEnabled);
    QAction *autoClear = m_items.value(QStringLiteral("AutoClear"));
    autoClear->setChecked(c[TerminalOption::AutoClear]);
    autoClear->setEnabled(c.autoClearEnabled);
    m_items.value(QStringLiteral("SendtoFileOnce"))->setChecked(c.sendToFileOnce);
    m_items.value(QStringLiteral("SendToFile"))->setChecked(c[TerminalOption::SendToFile]);
    m_items.value(QStringLiteral("SendToDevice"))->setEnabled(c.sendToDeviceEnabled);
    m_items.value(QStringLiteral("History"))->setEnabled(c.messageListsEnabled);
    m_items.value(QStringLiteral("LoadStartupMessageList"))->setEnabled(c.restoreEnabled);
    m_items.value(QStringLiteral("ClrIncoming"))->setEnabled(c.clearEnabled);
    m_items.value(QStringLiteral("Help"))->setEnabled(c.helpEnabled);
}

void ManualForm::setFocus(Focus focus)
{
    switch (focus) {
    case Focus::SendMessageList:
        SendMessageList->setFocus();
        break;
    case Focus::ReceivedMessages:
        ReceivedMessages->setFocus();
        break;
    case Focus::AddressButton0:
        AddressButton[0]->setFocus();
        break;
    }
}

// Override cursors stack, each needing its own restore. Only a change counts here: two
// setBusy(true) push one cursor and a single setBusy(false) takes it off.
void ManualForm::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void ManualForm::doEvents()
{
    // Keys and clicks stay queued until later, so none of them is handled in the middle of the
    // terminal function that called this.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString ManualForm::chooseFile(Dialog kind, const QString &title, const QString &folder, const QString &fileName,
                               const QString &filter)
{
    QFileDialog dialog(this, title, folder, qtFilter(filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (kind == Dialog::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A new file's name is allowed. The suffix set next is cut from the first pattern: "Text
        // (*.txt)|*.txt" gives "txt)|" after the first "*.", then "txt)" before the bar, then
        // "txt" before the bracket.
        dialog.setFileMode(QFileDialog::AnyFile);
        // A typed name without an extension gets the filter's.
        dialog.setDefaultSuffix(filter.section(QStringLiteral("*."), 1, 1).section(QLatin1Char('|'), 0, 0).section(QLatin1Char(')'), 0, 0));
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    // Cancelling and an empty selection both give the empty string the view promises.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void ManualForm::openFile(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// The member has the dialog class's name, hence the :: on the class. The method is read however
// the dialog was left, as exec()'s result isn't looked at.
int ManualForm::SyntaxCheckForm(const QString &caption, int method)
{
    ::SyntaxCheckForm dialog(caption, method, this);
    // Set off from this window's corner; at 96 dpi the offset is 4 pixels right and 104 down.
    dialog.move(pos() + Twips::toPixels(QPoint(60, 1560), this));
    dialog.exec();
    return dialog.method();
}

void ManualForm::showAbout()
{
    ShowBaltrixAbout(m_terminal.station());
}

void ManualForm::runTransfer(const std::function<void()> &call)
{
    // The driver call runs on a worker; the window keeps painting but takes no input meanwhile.
    QEventLoop loop;
    // Set before the worker starts, so closeEvent() refuses from the first moment of the transfer.
    m_transferring = true;
    // The worker uses call and loop by reference, so both must outlive it; the join below sees to
    // that.
    std::thread worker([&] {
        call();
        // Queued to the loop's own thread. If the call ends before exec() has begun, the quit
        // still waits in the queue and ends the loop; a direct quit() would be lost and the window
        // would wait forever.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The quit may arrive while the worker is still finishing, and destroying a thread that hasn't
    // been joined ends the program.
    worker.join();
    m_transferring = false;
}

void ManualForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events come again when a hidden window is shown; the first activation must happen once.
    if (m_activated)
        return;
    m_activated = true;
    // Queued, so the activation runs after the show event has returned.
    QMetaObject::invokeMethod(this, [this] { TerminalFirstActivate(m_terminal); }, Qt::QueuedConnection);
}

void ManualForm::closeEvent(QCloseEvent *event)
{
    // The window closes only between commands, never in the middle of a transfer.
    if (m_transferring) {
        event->ignore();
        return;
    }
    // Once closed, a further close event is accepted without a second question or unload. A "no"
    // from the terminal leaves the window open.
    if (m_closed || !TerminalQueryClose(m_terminal)) {
        event->setAccepted(m_closed);
        return;
    }
    // Set before the unload, so that a command still queued in runLater() or another close event
    // finds the window closed.
    m_closed = true;
    Timer1->stop();
    TerminalUnload(m_terminal);
    event->accept();
    // Hides the window and ends the exec() in open().
    QDialog::done(QDialog::Accepted);
}

// Escape arrives here. The base class would hide the dialog at once; close() takes the way through
// closeEvent(), with its question and the unload.
void ManualForm::reject()
{
    close();
}

bool ManualForm::eventFilter(QObject *watched, QEvent *event)
{
    // The address buttons are watched before the outgoing box is made, so its pointer may still be
    // null when the first events come.
    if (SendMessageList && (watched == SendMessageList || watched == SendMessageList->lineEdit()))
        return outgoingKeyEvent(event) || QDialog::eventFilter(watched, event);
    if (watched == ReceivedMessages && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const QWidget *before = focusWidget();
        m_terminal.ReceivedKeyPress(keyCodeOf(key));
        // Where the terminal has moved the focus, the key has done its work: Tab must not move it on again.
        return focusWidget() != before;
    }
    // The first click has already gone through AddressClick(k). Returning true keeps the second
    // press from the button, which would take it for another click.
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int k = 0; k < TerminalControls::kAddressButtons; ++k) {
            if (watched == AddressButton[static_cast<size_t>(k)]) {
                AddressDoubleClick(m_terminal, k);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns true when the key has been dealt with and the edit field must not see it. Events of the
// box and of its edit field both come here and act on the same edit field.
bool ManualForm::outgoingKeyEvent(QEvent *event)
{
    Terminal &t = m_terminal;
    QLineEdit *edit = SendMessageList->lineEdit();
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ::OutgoingKeyPress(t, QLatin1Char('\r'));
            // Taken out here, so neither the box nor the dialog acts on Enter as well.
            return true;
        }
        const QString text = key->text();
        // Just single printable characters are offered to the terminal. Backspace, arrows and Ctrl
        // combinations such as Ctrl+C go on to the edit field untouched.
        if (text.size() == 1 && text[0].isPrint() && !(key->modifiers() & Qt::ControlModifier)) {
            const QChar typed = ::OutgoingKeyPress(t, text[0]);
            // The terminal may answer with another character: if 'a' comes back as 'A', the 'A' is
            // inserted in place of any selection and the typed key is swallowed. An unchanged one
            // is left for the edit field to insert.
            if (typed != text[0]) {
                edit->insert(typed);
                ::OutgoingTextEdited(t, edit->text());
                return true;
            }
        }
        return false;
    }
    case QEvent::KeyRelease:
        ::OutgoingKeyUp(t, keyCodeOf(static_cast<QKeyEvent *>(event)->key()));
        return false;
    case QEvent::FocusIn:
        // Entering the field with Tab selects all its text. Queued, this runs after that and
        // leaves the caret at the end with nothing selected, so typing adds to the message instead
        // of replacing it.
        QMetaObject::invokeMethod(edit, [edit] { edit->end(false); }, Qt::QueuedConnection);
        return false;
    case QEvent::FocusOut:
        ::OutgoingFocusLost(t);
        return false;
    default:
        return false;
    }
}
