/*
 * Checks how a person sets the delayed trigger level by hand, at three levels: the dialog's own
 * logic, the scripted and console front ends that drive it, and the Qt form. The tests build a
 * station whose scope records its commands, then a dialog on that station. The level and the abort
 * mark live in the station's test state, so the dialog, the front ends and the checks all work on
 * the same values. A bare dialog must be activated before its level buttons work, while the front
 * ends activate it themselves. Where a form runs with exec(), the test queues its actions with a
 * zero timer beforehand, because exec() returns only when the form closes.
 */
#include "program/ConsoleForms.h"
#include "core/Format.h"
#include "core/ui/Twips.h"
#include "support/KeyboardAndNames.h"
#include "support/RecordingDevice.h"
#include "support/SimStation.h"
#include "verification/DelayedTrigDialog.h"
#include "program/ui/DlydTrigManualForm.h"
#include "station/ScopeState.h"
#include "station/TestState.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kScopeAddress = 1;
// The caption is input as well as title: the dialog chooses the buttons it enables first from how
// this text begins.
const QString kIncrease = QStringLiteral("Increase the Delayed Trig Level");
const QString kDecrease = QStringLiteral("Decrease the Delayed Trig Level");

// A station whose oscilloscope only records what it is sent.
struct DialogBench
{
    explicit DialogBench(int level = 0)
    {
        // The recorder is attached before it is opened, and the handle goes into ScopeDevice,
        // through which the dialog's commands reach it. The level is in millivolts.
        scope = std::make_shared<RecordingDevice>();
        s.bus().attach(kScopeAddress, scope);
        s.station().scope.ScopeDevice = static_cast<int16_t>(s.openDevice(kScopeAddress));
        s.station().tests.DelayedTrigLevel = static_cast<int16_t>(level);
    }
    // Read from the station and not from the dialog, so it also holds after the dialog has closed
    // and shows what the calling test would find.
    int level() { return s.station().tests.DelayedTrigLevel; }
    // The commands in the order of their arrival. Latin-1 turns each byte into one character, so a
    // comparison sees every byte, spaces included.
    QStringList sent() const
    {
        QStringList texts;
        for (const QByteArray &m : scope->received)
            texts << QString::fromLatin1(m);
        return texts;
    }

    SimStation s;
    // Shared with the bus, so that the test can read the received messages while the simulated
    // device is in use.
    std::shared_ptr<RecordingDevice> scope;
};

// The order is coarse up, coarse down, fine up, fine down, so {true, false, true, false} means
// that only the two upward buttons work.
std::array<bool, 4> enabled(const DelayedTrigControls &d)
{
    return {d.isLevelButtonEnabled(0), d.isLevelButtonEnabled(1), d.isLevelButtonEnabled(2), d.isLevelButtonEnabled(3)};
}

TEST(DelayedTrigDialog, OnlyTheButtonsOfTheAskedDirectionStartEnabledAndAnyClickEnablesAll)
{
    struct Case
    {
        QString caption;
        std::array<bool, 4> atStart;
    };
    const Case cases[] = {
        {kIncrease, {true, false, true, false}},
        {kDecrease, {false, true, false, true}},
        {QStringLiteral("Set the level"), {false, true, false, true}}, // anything but "In..." goes down
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        DialogBench b;
        DelayedTrigDialog d(b.s.station(), c.caption);
        // Until activate() is called no button works, whatever the caption says.
        EXPECT_EQ(enabled(d), (std::array<bool, 4>{}));
        d.activate();
        EXPECT_EQ(enabled(d), c.atStart);
        // A disabled button does nothing: no level change, nothing sent.
        const int disabled = c.atStart[0] ? DelayedTrigDialog::CoarseDown : DelayedTrigDialog::CoarseUp;
        d.clickLevel(disabled);
        EXPECT_EQ(b.level(), 0);
        EXPECT_TRUE(b.sent().isEmpty());
        // A single fine click in the asked direction is enough to free the opposite buttons, so
        // that an overshoot can be taken back.
        d.clickLevel(c.atStart[0] ? DelayedTrigDialog::FineUp : DelayedTrigDialog::FineDown);
        EXPECT_EQ(enabled(d), (std::array<bool, 4>{true, true, true, true}));
    }
}

// A coarse click moves the level by 10 mV and a fine click by 2 mV. Each click sends the new level
// as a whole, not the step, so the commands can be compared one by one with the levels noted
// beside the clicks.
TEST(DelayedTrigDialog, EachClickMovesTheLevelAndSendsItInMillivolts)
{
    DialogBench b(-50);
    DelayedTrigDialog d(b.s.station(), kIncrease);
    d.activate();
    d.clickLevel(DelayedTrigDialog::CoarseUp);   // -40
    d.clickLevel(DelayedTrigDialog::CoarseDown); // -50
    d.clickLevel(DelayedTrigDialog::FineUp);     // -48
    d.clickLevel(DelayedTrigDialog::FineDown);   // -50
    for (int i = 0; i < 5; ++i)
        d.clickLevel(DelayedTrigDialog::CoarseUp); // 0
    EXPECT_EQ(b.level(), 0);
    EXPECT_EQ(b.sent().mid(0, 4), (QStringList{"TRIG:DELA:LEV -40E-3", "TRIG:DELA:LEV -50E-3", "TRIG:DELA:LEV -48E-3",
                                               "TRIG:DELA:LEV -50E-3"}));
    // The second space belongs to the number: a value that is not negative gets a blank where the
    // minus sign would stand, as in " 0" against "-40".
    EXPECT_EQ(b.sent().last(), "TRIG:DELA:LEV  0E-3");
    EXPECT_TRUE(d.isOpen());
}

TEST(DelayedTrigDialog, ClosesItselfOnlyBeyond400MillivoltsEitherWay)
{
    struct Case
    {
        int start;
        int button;
        int level;
        bool open;
    };
    // The limit is tested on the level after the step, and 400 itself is still inside. From 390 a
    // coarse click gives 400 and the dialog stays open; from 392 it gives 402 and the dialog
    // closes. The negative side mirrors this.
    const Case cases[] = {
        {390, DelayedTrigDialog::CoarseUp, 400, true},
        {398, DelayedTrigDialog::FineUp, 400, true},
        {392, DelayedTrigDialog::CoarseUp, 402, false},
        {400, DelayedTrigDialog::FineUp, 402, false},
        {-390, DelayedTrigDialog::CoarseDown, -400, true},
        {-400, DelayedTrigDialog::FineDown, -402, false},
        {-392, DelayedTrigDialog::CoarseDown, -402, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        DialogBench b(c.start);
        // The caption has to suit the button under test. With the other direction the button would
        // start disabled, and the click would change nothing.
        DelayedTrigDialog d(b.s.station(), c.button == DelayedTrigDialog::CoarseUp || c.button == DelayedTrigDialog::FineUp
                                               ? kIncrease
                                               : kDecrease);
        d.activate();
        d.clickLevel(c.button);
        EXPECT_EQ(b.level(), c.level);
        EXPECT_EQ(d.isOpen(), c.open);
        EXPECT_EQ(d.closing(), c.open ? DelayedTrigDialog::Closing::Open : DelayedTrigDialog::Closing::BeyondRange);
        // The level reached is sent even when the dialog closes on it.
        EXPECT_EQ(b.sent(), QStringList{"TRIG:DELA:LEV " + NumberText(static_cast<float>(c.level)) + "E-3"});
        EXPECT_FALSE(b.s.station().tests.TestAborted);
        // Nothing moves once it is closed.
        if (!c.open) {
            d.clickLevel(c.button);
            // A late cancel must be ignored too, or it would mark the whole test as aborted after
            // the dialog has already given its result.
            d.cancel();
            EXPECT_EQ(b.level(), c.level);
            EXPECT_FALSE(b.s.station().tests.TestAborted);
        }
    }
}

TEST(DelayedTrigDialog, ClosingButtons)
{
    // The button is held as a pointer to a member function, so one loop body presses all three.
    struct Case
    {
        void (DelayedTrigDialog::*press)();
        DelayedTrigDialog::Closing closing;
        int level;
        bool aborted;
    };
    // Trig'd and Cancel leave the level at -30, while Won't Trig replaces it with 400. Only Cancel
    // marks the test as aborted.
    const Case cases[] = {
        {&DelayedTrigDialog::trigd, DelayedTrigDialog::Closing::Triggered, -30, false},
        {&DelayedTrigDialog::wontTrig, DelayedTrigDialog::Closing::WontTrig, 400, false},
        {&DelayedTrigDialog::cancel, DelayedTrigDialog::Closing::Cancelled, -30, true},
    };
    for (const Case &c : cases) {
        DialogBench b(-30);
        DelayedTrigDialog d(b.s.station(), kIncrease);
        d.activate();
        (d.*c.press)();
        EXPECT_FALSE(d.isOpen());
        EXPECT_EQ(d.closing(), c.closing);
        EXPECT_EQ(b.level(), c.level);
        EXPECT_EQ(b.s.station().tests.TestAborted, c.aborted);
        // None of the three closing buttons sends a command, not even Won't Trig, which changes
        // the stored level.
        EXPECT_TRUE(b.sent().isEmpty());
    }
}

TEST(DelayedTrigDialog, ScriptedFormsWithoutAnAnswerSayWontTrig)
{
    DialogBench b(-50);
    // No handler is set on this bench, so the scripted forms close the dialog by themselves with
    // Won't Trig, and the level goes from -50 to 400.
    DelayedTrigDialog opened(b.s.station(), kIncrease);
    b.s.station().forms().DlydTrigManualForm(opened);
    EXPECT_EQ(b.level(), 400);

    // A handler sees the dialog activated; one that leaves it open gets Won't Trig too.
    DialogBench h(-50);
    // Filled on entry to the handler, before its click enables the other buttons; afterwards the
    // starting state could no longer be seen.
    std::array<bool, 4> seen{};
    h.s.forms().setDelayedTrigHandler([&seen](DelayedTrigControls &d) {
        seen = enabled(d);
        d.clickLevel(DelayedTrigDialog::CoarseUp);
    });
    DelayedTrigDialog handled(h.s.station(), kIncrease);
    h.s.station().forms().DlydTrigManualForm(handled);
    EXPECT_EQ(seen, (std::array<bool, 4>{true, false, true, false}));
    // The handler's click had moved the level to -40, so 400 shows that the later Won't Trig
    // replaced it.
    EXPECT_EQ(h.level(), 400);
    EXPECT_EQ(h.s.forms().delayedTrigCaptions(), QStringList{kIncrease});
    EXPECT_FALSE(h.s.station().tests.TestAborted);
}

// The console dialog reads one button letter per line.
struct ConsoleCase
{
    // The letters are the underlined ones of the form's buttons, such as U for coarse up and P for
    // fine up.
    const char *input;
    bool answerYes;
    int level;
    bool aborted;
};

TEST(DelayedTrigDialog, ConsoleTakesButtonLettersAndNeverWaitsForEver)
{
    // In the first case U takes -50 to -40, P adds 2 for -38, x changes nothing and T confirms. In
    // the third the input ends after U, so the level stays at -40 and the test is aborted.
    const ConsoleCase cases[] = {
        {"U\nP\nx\nT\n", false, -38, false}, // an unknown letter is asked again
        {"D\nW\n", false, 400, false},       // D is still disabled: no change
        {"U\n", false, -40, true},            // the input ends: Cancel
        {"C\n", false, -50, true},
        {"", true, -50, false},               // --yes: Trig'd at once
    };
    for (const ConsoleCase &c : cases) {
        SCOPED_TRACE(c.input);
        DialogBench b(-50);
        const std::string text = c.input;
        FILE *in = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
        if (text.empty()) {
            fclose(in);
            in = fopen("/dev/null", "r");
        }
        FILE *out = fopen("/dev/null", "w");
        {
            // The inner block ends the life of the console forms before the streams they were
            // given are closed.
            ConsoleForms forms(c.answerYes, in, out);
            DelayedTrigDialog opened(b.s.station(), kIncrease);
            forms.DlydTrigManualForm(opened);
        }
        fclose(in);
        fclose(out);
        EXPECT_EQ(b.level(), c.level);
        EXPECT_EQ(b.s.station().tests.TestAborted, c.aborted);
    }
}

TEST(DlydTrigManualForm, ControlsSitAtTheirPlacesInTwips)
{
    DialogBench b;
    // The dialog is not activated and the form is not shown here, so the level buttons are still
    // disabled when they are checked further down.
    DelayedTrigDialog d(b.s.station(), kDecrease);
    DlydTrigManualForm form(d);
    // The design places, grown as a whole where the font needs it (never shrunk).
    const QSizeF k = form.layoutScale();
    EXPECT_GE(k.width(), 1.0);
    EXPECT_GE(k.height(), 1.0);
    // Takes the form's growth out of a pixel position before converting it. At 96 DPI with a
    // growth of 1.2, a place of 2040 twips is 136 pixels by design and 163 on screen; divided and
    // cut off this gives 135 pixels or 2025 twips, within the 30 that near allows.
    const auto twips = [&form, k](const QWidget *w) {
        const QRect r = w->geometry();
        return QRect(Twips::fromPixelsX(static_cast<int>(r.x() / k.width()), &form),
                     Twips::fromPixelsY(static_cast<int>(r.y() / k.height()), &form),
                     Twips::fromPixelsX(static_cast<int>(r.width() / k.width()), &form),
                     Twips::fromPixelsY(static_cast<int>(r.height() / k.height()), &form));
    };
    // One pixel is 15 twips at 96 DPI: positions agree to within a pixel or two of rounding.
    const auto near = [](const QRect &a, const QRect &b) {
        return std::abs(a.x() - b.x()) <= 30 && std::abs(a.y() - b.y()) <= 30 && std::abs(a.width() - b.width()) <= 30
            && std::abs(a.height() - b.height()) <= 30;
    };
    EXPECT_EQ(form.windowTitle(), kDecrease);
    // Only the height is really compared here, as the width is 4815 on both sides. The next check
    // covers the width and lets the form be wider, with one pixel for rounding.
    EXPECT_TRUE(near(QRect(0, 0, 4815, Twips::fromPixelsY(static_cast<int>(form.height() / k.height()), &form)),
                     QRect(0, 0, 4815, 2295)));
    EXPECT_GE(form.width() + 1, static_cast<int>(Twips::toPixelsX(4815, &form) * k.width()));
    EXPECT_TRUE(near(twips(form.Text1), QRect(120, 120, 4575, 975)));
    EXPECT_EQ(form.Text1->toPlainText(),
              " Check the trigger indicator and move it towards the center\n"
              " screen by clicking the appropriate button until the signal is\n"
              " barely trigged then click OK. Watch the signal only and ignore\n"
              " the indicator LED.");
    struct Button
    {
        const QPushButton *button;
        const char *caption;
        QRect place;
    };
    // The places are x, y, width and height. Each lower button starts at 1560, 15 twips above the
    // end of the one over it at 1575, so at 96 DPI the two overlap by a pixel.
    const Button buttons[] = {
        {form.TrgLevel[0], "&U", {2040, 1320, 255, 255}}, {form.TrgLevel[1], "&D", {2040, 1560, 255, 255}},
        {form.TrgLevel[2], "&P", {2520, 1320, 255, 255}}, {form.TrgLevel[3], "&N", {2520, 1560, 255, 255}},
        {form.NoTrig, "&Won't Trig", {120, 1920, 975, 255}}, {form.OK, "&Trig'd", {2040, 1920, 735, 255}},
        {form.Cancel, "&Cancel", {3720, 1920, 975, 255}},
    };
    for (const Button &button : buttons) {
        SCOPED_TRACE(button.caption);
        EXPECT_EQ(button.button->text(), button.caption);
        EXPECT_TRUE(near(twips(button.button), button.place));
    }
    const char *labels[] = {"Coarse Up", "Coarse Down", "Fine Up", "Fine Down"};
    const int labelX[] = {1200, 960, 2880, 2880};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(form.Label1[static_cast<size_t>(i)]->text(), labels[i]);
        EXPECT_TRUE(std::abs(twips(form.Label1[static_cast<size_t>(i)]).x() - labelX[i]) <= 30);
        EXPECT_FALSE(form.TrgLevel[static_cast<size_t>(i)]->isEnabled());
    }
}

TEST(DlydTrigManualForm, ButtonsAndLabelsDriveTheDialogUntilItCloses)
{
    DialogBench b(50);
    DelayedTrigDialog d(b.s.station(), kDecrease);
    DlydTrigManualForm form(d);
    // Runs once exec() has started its event loop, when the form has activated the dialog and the
    // downward buttons work.
    QTimer::singleShot(0, &form, [&form] {
        EXPECT_FALSE(form.TrgLevel[0]->isEnabled());
        EXPECT_TRUE(form.TrgLevel[1]->isEnabled());
        form.TrgLevel[1]->click(); // 40
        EXPECT_TRUE(form.TrgLevel[0]->isEnabled());
        // A click on a label is a click on its button.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, {});
        // On release the left button is what changed but is no longer held, so the state of the
        // held buttons is empty.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(form.Label1[3], &press);
        QCoreApplication::sendEvent(form.Label1[3], &release); // 38
        // Closes the form as accepted and so ends exec(); the checks after it rely on this.
        form.OK->click();
    });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(b.level(), 38);
    EXPECT_EQ(d.closing(), DelayedTrigDialog::Closing::Triggered);
    EXPECT_EQ(b.sent(), (QStringList{"TRIG:DELA:LEV  40E-3", "TRIG:DELA:LEV  38E-3"}));

    // Esc is Cancel.
    DialogBench c(50);
    DelayedTrigDialog cancelled(c.s.station(), kDecrease);
    DlydTrigManualForm other(cancelled);
    // QDialog answers the Esc key by calling reject(), so the call stands for the key.
    QTimer::singleShot(0, &other, [&other] { other.reject(); });
    EXPECT_EQ(other.exec(), QDialog::Rejected);
    EXPECT_TRUE(c.s.station().tests.TestAborted);
}

TEST(DlydTrigManualForm, ScreenReaderNamesTheLevelButtonsByTheirLabels)
{
    DialogBench b(50);
    DelayedTrigDialog d(b.s.station(), kDecrease);
    DlydTrigManualForm form(d);
    QTimer::singleShot(0, &form, [&form] {
        // Focus moves with Tab only in an active window, so the form is activated and the pending
        // events are handled before the controls are walked through.
        form.activateWindow();
        QCoreApplication::processEvents();
        // The names are joined and compared with an empty text, so a failure message lists the
        // controls concerned.
        EXPECT_EQ(KeyboardAndNames::unnamedControls(&form).join(QStringLiteral("; ")).toStdString(), "");
        EXPECT_EQ(KeyboardAndNames::unreachedByTab(&form).join(QStringLiteral("; ")).toStdString(), "");
        for (std::size_t i = 0; i < form.TrgLevel.size(); ++i) {
            // The buttons show a single letter, which says little when read aloud. The name must
            // come from the label beside each button, tied to it as its buddy.
            EXPECT_EQ(KeyboardAndNames::accessibleName(form.TrgLevel[i]), form.Label1[i]->text());
            EXPECT_EQ(form.Label1[i]->buddy(), form.TrgLevel[i]);
        }
        form.reject();
    });
    form.exec();
}

// Sends the key straight to the widget, without the window system. A widget that ignores it passes
// it on to its parent, so Enter on a plain control can still reach the dialog.
void pressEnter(QWidget *target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

TEST(DlydTrigManualForm, EnterPressesOnlyAButtonTheFocusWasMovedTo)
{
    DialogBench b(50);
    DelayedTrigDialog d(b.s.station(), kDecrease);
    DlydTrigManualForm form(d);
    QTimer::singleShot(0, &form, [&] {
        // As it opens, Enter ends nothing: the test goes on.
        pressEnter(form.focusWidget() ? form.focusWidget() : &form);
        EXPECT_TRUE(d.isOpen());
        // Also holds when no control has the focus at all, since the cast of a null pointer gives
        // null.
        EXPECT_FALSE(qobject_cast<QPushButton *>(form.focusWidget())) << "the focus starts off the buttons";
        // On a button, Enter presses that button.
        form.OK->setFocus();
        pressEnter(form.OK);
    });
    // Returns only if the second Enter pressed OK, because nothing else in this test closes the
    // form.
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(d.closing(), DelayedTrigDialog::Closing::Triggered);
    EXPECT_FALSE(b.s.station().tests.TestAborted);
}

} // namespace

TEST(DlydTrigManualForm, EveryTextFitsItsControlInTheFontInUse)
{
    DialogBench b;
    for (const QString &caption : {kDecrease, kIncrease}) {
        DelayedTrigDialog d(b.s.station(), caption);
        DlydTrigManualForm form(d);
        SCOPED_TRACE(caption.toStdString());
        for (const QLabel *label : form.Label1) {
            const QFontMetrics metrics = label->fontMetrics();
            EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text())) << label->text().toStdString();
            EXPECT_GE(label->height(), metrics.height()) << label->text().toStdString();
            EXPECT_TRUE(form.rect().contains(label->geometry()));
        }
        std::vector<const QPushButton *> buttons(form.TrgLevel.begin(), form.TrgLevel.end());
        buttons.insert(buttons.end(), {form.NoTrig, form.OK, form.Cancel});
        for (const QPushButton *button : buttons) {
            QString text = button->text();
            // The mark in front of the shortcut letter is not drawn, so it must not count towards
            // the width.
            text.remove('&');
            const QFontMetrics metrics = button->fontMetrics();
            EXPECT_GE(button->width(), metrics.horizontalAdvance(text) + 4) << text.toStdString();
            EXPECT_GE(button->height(), metrics.height()) << text.toStdString();
            EXPECT_TRUE(form.rect().contains(button->geometry()));
        }
        // The four lines of the instruction are all visible: no wrapping, no scrolling.
        form.show();
        // The sizes of the text area are settled only when the form has been shown and its events
        // handled.
        QCoreApplication::processEvents();
        const QFontMetrics metrics = form.Text1->fontMetrics();
        // A line too long for the box would wrap and raise this count above four.
        EXPECT_EQ(form.Text1->document()->lineCount(), 4);
        for (const QString &line : form.Text1->toPlainText().split('\n'))
            EXPECT_LE(metrics.horizontalAdvance(line), form.Text1->viewport()->width());
        EXPECT_LE(4 * metrics.lineSpacing(), form.Text1->viewport()->height());
        EXPECT_EQ(form.Text1->verticalScrollBar()->maximum(), 0);
        // No button shows as the default: Enter presses none by itself.
        for (const QPushButton *button : buttons)
            EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
        // Some styles draw the focus frame only when this attribute is set on the window, as it is
        // after keyboard use.
        EXPECT_TRUE(form.testAttribute(Qt::WA_KeyboardFocusChange));
        form.hide();
    }
}
