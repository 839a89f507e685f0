// The terminal window: its controls as it opens, and a query through its widgets.
#include "TerminalBench.h"

#include "support/KeyboardAndNames.h"
#include "terminal/ui/ManualForm.h"
#include "terminal/ui/SyntaxCheckForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The state expected of one button when the window opens. Captions keep the & that marks the
// shortcut letter.
struct Control
{
    QAbstractButton *button;
    const char *caption;
    const char *toolTip;
    bool enabled;
};

// The captions of a menu, separators as "-".
QStringList captionsOf(QMenu *menu)
{
    QStringList captions;
    for (QAction *action : menu->actions())
        captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

// Delivers a press and a release straight to the widget, without the window system. The text is
// what an edit field inserts; the key code alone would type nothing.
void key(QWidget *target, int code, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Sends only the double-click event, aimed at the widget's centre, without the single click that
// comes before it when a mouse is used.
void doubleClick(QWidget *target)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

TEST(ManualFormWindow, ControlsCaptionsAndMenusOnOpening)
{
    // Two devices, at addresses 2 and 9, fill the first two address buttons and leave the rest
    // without a device.
    TerminalBench b({{2, std::make_shared<ReplyDevice>("A\n")}, {9, std::make_shared<ReplyDevice>("B\n")}});
    ManualForm form(b.sim.station());
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle(), "Embedded Baltrix");
    EXPECT_EQ(form.Frame1->title(), "Device Address");
    EXPECT_EQ(form.Frame2->title(), "Outgoing Message");
    EXPECT_EQ(form.Frame3->title(), "Addr   Incoming Message");

    // The disabled buttons have nothing to act on yet: Send becomes enabled further down once a
    // device is chosen and a message typed, and Clear once a reply has arrived.
    const Control controls[] = {
        {form.IdAll, "&Id All", "Send ID? to all devices", true},
        {form.IDQuery, "I&D?", "", true},
        {form.IDNQuery, "*ID&N?", "", true},
        {form.DeleteOutgoingMessageEntry, "X", "Delete the selected entry", false},
        {form.CheckListForMatch, "Find ma&tching commands", "", true},
        {form.Caps, "C&APS", "", true},
        {form.ClearHistory, "R&estore", "Reset Outgoing Messages to saved entries", false},
        {form.SendMessage, "&Send", "Send Message to Seleceted Device", false},
        {form.AllowMultipleCommands, "Allow multi&ple entries of commands", "", true},
        {form.AddCR, "C&R", "", true},
        {form.AddLF, "&LF", "", true},
        {form.SelectNextListItem, "Select next &Outgiong Message after send", "", true},
        {form.Command_Exit, "E&xit", "", true},
        {form.ClearIncoming, "&Clear", "Clear Incoming Message window", false},
    };
    // The caption is added to the tool tip and enabled checks so that a failure names its button.
    for (const Control &c : controls) {
        EXPECT_EQ(c.button->text(), c.caption);
        EXPECT_EQ(c.button->toolTip(), c.toolTip) << c.caption;
        EXPECT_EQ(c.button->isEnabled(), c.enabled) << c.caption;
    }
    // The stored defaults: both identity boxes and CAPS checked.
    EXPECT_TRUE(form.IDQuery->isChecked());
    EXPECT_TRUE(form.IDNQuery->isChecked());
    EXPECT_TRUE(form.Caps->isChecked());
    EXPECT_FALSE(form.AddCR->isChecked());
    EXPECT_EQ(form.AddressButton[0]->text(), "2");
    EXPECT_EQ(form.AddressButton[1]->text(), "9");
    EXPECT_EQ(form.AddressButton[0]->toolTip(), "Double Click for Syntax Check");
    // No device is chosen on opening, which is why the message list and its menu are disabled
    // until an address button is clicked.
    EXPECT_FALSE(form.AddressButton[0]->isChecked());
    // Index 2 is the first button without a device.
    EXPECT_FALSE(form.AddressButton[2]->isEnabled());
    EXPECT_FALSE(form.SendMessageList->isEnabled());
    EXPECT_EQ(form.Label2->text(), "Add to end of Outgoing Message:");
    EXPECT_EQ(form.Label1->text(), "File:");
    EXPECT_EQ(form.OutGoingFile->text(), b.sim.station().terminal.StartUpFile);
    EXPECT_EQ(form.Label6->text(), "Bytes Received");
    EXPECT_EQ(form.SyntaxErrorMessage->text(), "Syntax Error");
    // The error label already carries its text but stays hidden.
    EXPECT_FALSE(form.SyntaxErrorMessage->isVisible());
    EXPECT_EQ(form.ReceivedMessages->font().family(), "Courier New");
    EXPECT_FALSE(form.Timer1->isActive());

    const QList<QAction *> top = form.menuBar()->actions();
    // Stops here if a menu is missing, because the checks below index all four.
    ASSERT_EQ(top.size(), 4);
    EXPECT_EQ(top[0]->text(), "&File");
    EXPECT_EQ(captionsOf(top[0]->menu()),
              (QStringList{"Select &Device", "Syntax &Check", "-", "Auto Clear &Incoming Message Box",
                           "Send Received Data To File &Once", "Send Received Data To File &All the Time", "-",
                           "Show Data &File", "&Send Data From File to Selected Device", "-", "E&xit"}));
    EXPECT_EQ(top[1]->text(), "&Message Lists");
    EXPECT_EQ(captionsOf(top[1]->menu()),
              (QStringList{"Sort Outgoing &Message List", "&Clear Outgoing Message List", "&Save Outgoing Message List",
                           "&Reload Start Up Outgoing Message List", "-", "Restore &Default Outgoing Message List", "-",
                           "Load an &Alternate Outgoing Message List", "Save an Alternate &Outgoing Message List", "-",
                           "Clear &Incoming Message List"}));
    EXPECT_EQ(top[2]->text(), "&Help");
    EXPECT_EQ(top[3]->text(), "A&bout");
    // The Message Lists menu depends on a chosen device, like the outgoing list itself; the same
    // entry is checked again after the click.
    EXPECT_FALSE(top[1]->isEnabled());
    EXPECT_FALSE(form.menuItem("EnableSyntaxCheck")->isEnabled());
    EXPECT_FALSE(form.menuItem("SendToDevice")->isEnabled());
    EXPECT_FALSE(form.menuItem("ClrIncoming")->isEnabled());
    EXPECT_TRUE(form.menuItem("AutoClear")->isEnabled());

    // A click selects the device; a query through the widgets shows its reply.
    form.AddressButton[1]->click();
    EXPECT_TRUE(form.AddressButton[1]->isChecked());
    // Bold type marks the chosen address, so the other button must not have it.
    EXPECT_TRUE(form.AddressButton[1]->font().bold());
    EXPECT_FALSE(form.AddressButton[0]->font().bold());
    EXPECT_TRUE(form.SendMessageList->isEnabled());
    EXPECT_TRUE(top[1]->isEnabled());
    form.SendMessageList->setFocus();
    // CAPS is checked by default, so the typed small x arrives in the list as X and the message
    // reads "X?".
    key(form.SendMessageList, Qt::Key_X, QStringLiteral("x"));
    key(form.SendMessageList, Qt::Key_Question, QStringLiteral("?"));
    EXPECT_EQ(form.SendMessageList->currentText(), "X?");
    EXPECT_TRUE(form.SendMessage->isEnabled());
    // Return in the list sends the message, with no click on Send.
    key(form.SendMessageList, Qt::Key_Return, QStringLiteral("\r"));
    // The address is padded to two digits in front of the reply, so device 9 shows as "09: B".
    EXPECT_EQ(form.ReceivedMessages->toPlainText(), "09: B\n");
    // The reply was set up as "B\n", yet the count is 1: the line feed is not included.
    EXPECT_EQ(form.ReceivedCharacters->text(), " 1 ");
    EXPECT_TRUE(form.ClearIncoming->isEnabled());
    EXPECT_EQ(form.SendMessageList->count(), 7);

    // "&Id All" runs its reads off the window's thread and lists slot 1 on top.
    form.IdAll->click();
    // It runs once the click has returned.
    QCoreApplication::sendPostedEvents();
    // Address 2 stands in slot 1 and so comes before address 9. Only the start is compared,
    // leaving open what follows the two new lines.
    EXPECT_TRUE(form.ReceivedMessages->toPlainText().startsWith("02: A\n09: B\n"));

    // The syntax-check dialog opens on a double click, for the device clicked.
    QString caption;
    // Has to be set up before the double click. The test runs no event loop after it, so the
    // callback can only fire in the dialog's own loop, where it also closes the dialog; without it
    // the double click would not return.
    QTimer::singleShot(0, [&caption] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<SyntaxCheckForm *>(w); dialog && dialog->isVisible()) {
                // Copied out while the dialog exists, to be compared after it has closed.
                caption = dialog->Frame1->title();
                dialog->SyntaxCheckMethod[0]->setChecked(true);
                dialog->Close_Button->click();
            }
    });
    doubleClick(form.AddressButton[0]);
    // An empty caption here would mean that no visible dialog was found.
    EXPECT_EQ(caption, " Syntax Checking for device at address 2 ");
    // SyntaxMethod counts slots from 1 and the buttons from 0, so entry 1 belongs to
    // AddressButton[0]. Choosing the first method in the dialog leaves -1 there.
    EXPECT_EQ(b.sim.station().terminal.SyntaxMethod[1], -1);
    // The button of a device with a chosen syntax method turns blue.
    EXPECT_TRUE(form.AddressButton[0]->styleSheet().contains("rgb(0, 0, 255)"));

    // Closing with a changed list asks; the scripted answer Yes saves it.
    form.close();
    EXPECT_FALSE(form.isVisible());
    // The last question is read because others may have been recorded before the closing one.
    EXPECT_EQ(b.sim.op().questions().last().title, "Exit");
}

TEST(ManualFormWindow, ScreenReaderNamesEveryControlAndTabReachesIt)
{
    TerminalBench b({{2, std::make_shared<ReplyDevice>("A\n")}, {9, std::make_shared<ReplyDevice>("B\n")}});
    ManualForm form(b.sim.station());
    form.show();
    // Qt reports a focus widget only for an active window, so the window is activated and its
    // events processed before any Tab is sent.
    form.activateWindow();
    QApplication::processEvents();
    // The list is joined and compared with an empty string so that a failure prints the controls
    // at fault instead of a count.
    EXPECT_EQ(KeyboardAndNames::unnamedControls(&form).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(KeyboardAndNames::unreachedByTab(&form).join(QStringLiteral("; ")).toStdString(), "");
    // Each address button by its address; one without a device says so.
    EXPECT_EQ(KeyboardAndNames::accessibleName(form.AddressButton[0]), "Device Address 2");
    EXPECT_EQ(KeyboardAndNames::accessibleName(form.AddressButton[1]), "Device Address 9");
    // Index 6 is spoken as button 7, counted from 1, since there is no address to read out.
    EXPECT_EQ(KeyboardAndNames::accessibleName(form.AddressButton[6]), "Device Address, button 7, no device");
    // The name is asked of the edit field inside the combo box, the part that takes the typing.
    EXPECT_EQ(KeyboardAndNames::accessibleName(form.SendMessageList->lineEdit()), "Outgoing Message");
    EXPECT_EQ(KeyboardAndNames::accessibleName(form.ReceivedMessages), "Incoming Message");
    EXPECT_EQ(KeyboardAndNames::accessibleName(form.DeleteOutgoingMessageEntry), "Delete Entry");

    // With no device chosen, Tab in the incoming box goes to the first address button, and stays there.
    form.ReceivedMessages->setFocus();
    // The key goes straight to the incoming box, so its own handling of Tab is what moves the
    // focus here.
    key(form.ReceivedMessages, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.AddressButton[0]);
}
