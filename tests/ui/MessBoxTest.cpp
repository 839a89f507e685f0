/*
 * Checks the message box from three sides: the answer it gives, the layout it computes in twips,
 * and how it fits its title bar and the screen. Some tests go through GuiOperator::ask, which
 * blocks, so a timer queued beforehand answers the box from inside; others build a MessBox
 * directly and read its sizes, often without showing it. One integer carries the button set in its
 * lowest bits, the marker above them and the default button in bits 8 to 11. Buttons are numbered
 * from the right, so Button[0] is the rightmost.
 */
#include "core/ui/AutoSizeLabel.h"
#include "program/ui/GuiOperator.h"
#include "program/ui/MessBox.h"
#include "core/ui/Twips.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// The top-level list also holds hidden windows, so visibility is tested as well. Returns null when
// no box is up.
MessBox *openBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<MessBox *>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

// The events go straight to the widget, so the window need not be active. Both halves are needed:
// a Qt push button reacts to Space on the release.
void pressKey(QWidget *target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Asks through the window operator; once the box is up, the action answers it. A box the action
// leaves open is closed without an answer, so a wrong key handling fails instead of hanging.
int askAndAnswer(const QString &text, int flags, const QString &title, const std::function<void(MessBox &)> &action)
{
    // This must be queued before ask(), which does not return until the box is closed. The timer
    // fires once events are processed while the box waits.
    QTimer::singleShot(0, [action] {
        MessBox *box = openBox();
        ASSERT_NE(box, nullptr);
        action(*box);
        if (box->isVisible())
            box->done(0);
    });
    GuiOperator op;
    return op.ask(text, flags, title);
}

// Asks the box for its own focus widget, which is known even while the window is inactive. Gives
// an empty string when that widget is not a push button.
QString focusedCaption(const MessBox &box)
{
    const auto *button = qobject_cast<const QPushButton *>(box.focusWidget());
    return button ? button->text() : QString();
}

TEST(MessBoxTest, OneWordInformationHasOneOkAndTheMarkedTitle)
{
    QString title;
    QStringList captions;
    int width = 0;
    int labelWidth = 0;
    int captionWidth = 0;
    int windowTitleWidth = 0;
    // The values are copied out while the box is open, because the test has no access to it once
    // ask() returns. 64 is the <Info> marker with button set 0, a lone OK.
    const int result = askAndAnswer("Done.", 64, "Osvanti PV", [&](MessBox &box) {
        title = box.windowTitle();
        captions = box.visibleCaptions();
        width = box.boxWidth();
        labelWidth = box.labelWidth();
        captionWidth = box.captionWidth();
        windowTitleWidth = box.windowTitleWidth();
        pressKey(box.focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(title, " Osvanti PV  <Info>");
    EXPECT_EQ(captions, QStringList{"OK"});
    // 1115 is the narrowest label for one button; with the 310 of margins it gives the 1425 below.
    EXPECT_EQ(labelWidth, 1115);
    // The box is 1425 wide unless the upper-case title, or the title bar around it, needs more.
    EXPECT_EQ(width, std::max({1425, captionWidth + 310, windowTitleWidth}));
}

TEST(MessBoxTest, ShortTitleKeepsTheNarrowestBox)
{
    // The box is not shown here: its layout is already worked out when the constructor returns.
    const MessBox box("Done.", 64, "PV");
    ASSERT_LE(box.captionWidth(), 1115);
    EXPECT_EQ(box.boxWidth(), std::max(1425, box.windowTitleWidth()));
    EXPECT_EQ(box.labelWidth(), 1115);
    // A button is 1095 wide, so 1305 leaves 210 to its right. In a box of 1425 it starts at 120,
    // in line with the message label.
    EXPECT_EQ(box.buttonLeft(0), box.boxWidth() - 1305);
}

// 36 is 32 for the question marker plus 4 for Yes and No. With no default bits set the focus
// starts on Button[0], which is No; Button[1] is Yes.
TEST(MessBoxTest, YesNoAnswersNoOnEscapeAndYesOnClick)
{
    QString focused;
    EXPECT_EQ(askAndAnswer("Again?", 36, "T", [&](MessBox &box) {
                  focused = focusedCaption(box);
                  pressKey(box.focusWidget(), Qt::Key_Escape);
              }),
              7);
    EXPECT_EQ(focused, "No");
    EXPECT_EQ(askAndAnswer("Again?", 36, "T", [](MessBox &box) { box.Button[1]->click(); }), 6);
    EXPECT_EQ(askAndAnswer("Again?", 36, "T", [](MessBox &box) { pressKey(box.focusWidget(), Qt::Key_Space); }), 7);
}

struct FlagsCase
{
    int flags;
    QStringList captions; // left to right
    QString marker;
    QString focused;
    // Escape gives the answer of the focused button, not that of Cancel: flags 257 show OK and
    // Cancel with the focus on OK, and Escape returns 1.
    int escapeResult;
};

// googletest finds this function through the namespace of its argument, so it must stay beside
// FlagsCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const FlagsCase &c, std::ostream *os)
{
    *os << "flags " << c.flags;
}

class MessBoxFlagsTest : public ::testing::TestWithParam<FlagsCase>
{
};

TEST_P(MessBoxFlagsTest, ButtonsMarkerFocusAndEscape)
{
    const FlagsCase &c = GetParam();
    // The blanks around the title are there to be trimmed: one is put back in front, and the
    // marker brings its own two.
    MessBox box("Message", c.flags, "  Title ");
    EXPECT_EQ(box.visibleCaptions(), c.captions);
    EXPECT_EQ(box.title(), " Title" + c.marker);
    // show() returns at once, unlike ask(), so the answer is read from messageResult() after the
    // key.
    box.show();
    EXPECT_EQ(focusedCaption(box), c.focused);
    pressKey(box.focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(box.messageResult(), c.escapeResult);
    EXPECT_FALSE(box.isVisible());
}

// Flags 547 are 512 + 32 + 3: set 3 is Yes, No, Cancel, 32 gives the question marker, and 512 /
// 256 = 2 picks Button[2], the third from the right, which is Yes. The flags also form the test
// name, so two rows must not share a value.
INSTANTIATE_TEST_SUITE_P(
    Flags, MessBoxFlagsTest,
    ::testing::Values(FlagsCase{0, {"OK"}, "", "OK", 1}, FlagsCase{1, {"OK", "Cancel"}, "", "Cancel", 2},
                      FlagsCase{2, {"Abort", "Retry", "Ignore"}, "", "Ignore", 5},
                      FlagsCase{3, {"Yes", "No", "Cancel"}, "", "Cancel", 2}, FlagsCase{4, {"Yes", "No"}, "", "No", 7},
                      FlagsCase{5, {"Retry", "Cancel"}, "", "Cancel", 2},
                      FlagsCase{16, {"OK"}, "  <Critical>", "OK", 1},
                      FlagsCase{17, {"OK", "Cancel"}, "  <Critical>", "Cancel", 2},
                      FlagsCase{20, {"Yes", "No"}, "  <Critical>", "No", 7},
                      FlagsCase{35, {"Yes", "No", "Cancel"}, "  < ? >", "Cancel", 2},
                      FlagsCase{36, {"Yes", "No"}, "  < ? >", "No", 7},
                      FlagsCase{49, {"OK", "Cancel"}, "  < ! >", "Cancel", 2},
                      FlagsCase{64, {"OK"}, "  <Info>", "OK", 1},
                      FlagsCase{65, {"OK", "Cancel"}, "  <Info>", "Cancel", 2},
                      // The default button from bits 8-11.
                      FlagsCase{256 + 4, {"Yes", "No"}, "", "Yes", 6},
                      FlagsCase{512 + 32 + 3, {"Yes", "No", "Cancel"}, "  < ? >", "Yes", 6},
                      FlagsCase{256 + 1, {"OK", "Cancel"}, "", "OK", 1},
                      // A default button that is not shown leaves the focus on Button(0).
                      FlagsCase{256 + 64, {"OK"}, "  <Info>", "OK", 1},
                      FlagsCase{768 + 4, {"Yes", "No"}, "", "No", 7},
                      // Bits above bit 11 are dropped.
                      FlagsCase{4096 + 64, {"OK"}, "  <Info>", "OK", 1}),
    [](const ::testing::TestParamInfo<FlagsCase> &info) { return "flags" + std::to_string(info.param.flags); });

TEST(MessBoxTest, FlagsUpToFifteenNeverShowAMarker)
{
    for (int flags = 0; flags <= 15; ++flags) {
        const MessBox box("Message", flags, "Title");
        EXPECT_EQ(box.title(), " Title") << flags;
        // Bits 8 to 11 are zero in this range, so the default stays at Button[0].
        EXPECT_EQ(box.defaultButton(), 0) << flags;
        // Sets that are never asked for fall back to a lone OK.
        if (flags > 5) {
            EXPECT_EQ(box.visibleCaptions(), QStringList{"OK"}) << flags;
        }
    }
}

TEST(MessBoxTest, EnterAndSpacePressTheFocusedButton)
{
    for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        // A new box for each key, because the previous one has been answered and closed. Set 3
        // starts with the focus on Cancel; moving it to Button[1], No, shows that the key follows
        // the focus and not the default.
        MessBox box("Message", 3, "Title");
        box.show();
        box.Button[1]->setFocus();
        pressKey(box.focusWidget(), key);
        EXPECT_EQ(box.messageResult(), 7) << key;
        EXPECT_FALSE(box.isVisible()) << key;
    }
}

TEST(MessBoxTest, OnlyAButtonClosesTheBox)
{
    MessBox box("Message", 1, "Title");
    box.show();
    // close() reports false because the box refuses it, and reject() has no effect either. The
    // result stays 0, which is no button's answer, until a button is clicked.
    EXPECT_FALSE(box.close());
    box.reject();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.messageResult(), 0);
    box.Button[1]->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.messageResult(), 1);
}

struct WidthCase
{
    int set;
    // Least label width in twips for this button set, whatever the message.
    int narrowest;
    // Box width that follows from it: the label plus 310.
    int width;
};

TEST(MessBoxTest, NarrowMessageTakesTheWidthOfItsButtonSet)
{
    // A further button adds 1200: 1115 for one, 2315 for two and 3515 for three.
    const WidthCase cases[] = {{0, 1115, 1425}, {1, 2315, 2625}, {2, 3515, 3825},
                               {3, 3515, 3825}, {4, 2315, 2625}, {5, 2315, 2625}};
    for (const WidthCase &c : cases) {
        const MessBox box("Hi", c.set, "T");
        // The title bar of a window manager may need more than the narrowest box.
        const int width = std::max(c.width, box.windowTitleWidth());
        EXPECT_EQ(box.labelWidth(), c.narrowest) << c.set;
        EXPECT_EQ(box.boxWidth(), width) << c.set;
        EXPECT_EQ(box.frameWidth(), width) << c.set;
        EXPECT_EQ(box.lineX2(), width) << c.set;
        // In a box of 3825 the three buttons start at 2520, 1320 and 120. The same formula holds
        // for buttons the set does not show, even where it gives a negative position.
        for (int index = 0; index < MessBox::kButtonCount; ++index)
            EXPECT_EQ(box.buttonLeft(index), width - 1305 - 1200 * index) << c.set;
    }
}

TEST(MessBoxTest, WideMessageWidensTheBoxAndKeepsItsLabel)
{
    const QString text = "The calibrator did not answer; check its address and the cable, then try again.";
    const MessBox box(text, 4, "T");
    // Makes sure the text really exceeds the two-button minimum; otherwise the next checks would
    // test that minimum instead.
    ASSERT_GT(box.labelWidth(), 2315);
    // The width is measured in the label's own font, so the expected value has to use the same
    // metrics.
    EXPECT_EQ(box.labelWidth(), Twips::fromPixelsX(box.Label_Msg->fontMetrics().horizontalAdvance(text), &box));
    EXPECT_EQ(box.boxWidth(), box.labelWidth() + 310);
    EXPECT_EQ(box.buttonLeft(0), box.boxWidth() - 1305);
    EXPECT_EQ(box.buttonLeft(1), box.boxWidth() - 2505);
}

TEST(MessBoxTest, LongTitleWidensTheBox)
{
    const QString title = "Delay between channels with the signal generator";
    const MessBox box("Hi", 0, title);
    EXPECT_EQ(box.Label_Caption->caption(), (" " + title).toUpper());
    ASSERT_GT(box.captionWidth(), 1115);
    EXPECT_EQ(box.boxWidth(), std::max(box.captionWidth() + 310, box.windowTitleWidth()));
    // The title widens the box but not the message label, which keeps its one-button minimum.
    EXPECT_EQ(box.labelWidth(), 1115);
    EXPECT_EQ(box.frameWidth(), box.boxWidth());
    EXPECT_EQ(box.buttonLeft(0), box.boxWidth() - 1305);
}

TEST(MessBoxTest, MoreThanOneLineMovesTheButtonsDown)
{
    struct Case
    {
        QString text;
        int lines;
    };
    const Case cases[] = {{"One line", 1}, {"Two\nlines", 2}, {"Three\nshort\nlines", 3}, {"Three\r\nshort\r\nlines", 3}};
    // The line height depends on the font, so it is measured on a one-line box and the expected
    // heights are multiples of it.
    const int lineHeight = MessBox("X", 0, "T").labelHeight();
    ASSERT_GE(lineHeight, 195);
    // At 255 the formulas for several lines give 255 + 345 = 600 and 255 + 240 = 495, exactly the
    // fixed one-line values. A smaller line leaves the one-line box at those values.
    ASSERT_LE(lineHeight, 255);
    for (const Case &c : cases) {
        const MessBox box(c.text, 0, "T");
        EXPECT_EQ(box.labelHeight(), c.lines * lineHeight) << c.text.toStdString();
        if (c.lines == 1) {
            EXPECT_EQ(box.buttonTop(), 600);
            EXPECT_EQ(box.boxHeight(), 1530);
            EXPECT_EQ(box.frameHeight(), 495);
        } else {
            // With a line height of 195, two lines make a label of 390: the buttons start at 735,
            // the box is 1665 high and the frame 630.
            EXPECT_EQ(box.buttonTop(), box.labelHeight() + 345) << c.text.toStdString();
            EXPECT_EQ(box.boxHeight(), box.buttonTop() + 930) << c.text.toStdString();
            EXPECT_EQ(box.frameHeight(), box.labelHeight() + 240) << c.text.toStdString();
        }
    }
}

TEST(MessBoxTest, WidgetsFollowTheTwipsLayout)
{
    const MessBox box("Three\nshort\nlines", 3, "T");
    // The expected rectangles go through the same twips conversion as the widgets, so rounding to
    // pixels cannot cause a difference.
    for (int index = 0; index < MessBox::kButtonCount; ++index)
        EXPECT_EQ(box.Button[static_cast<size_t>(index)]->geometry(),
                  Twips::toPixels(QRect(box.buttonLeft(index), box.buttonTop(), 1095, 375), &box));
    EXPECT_EQ(box.Label_Msg->geometry(), Twips::toPixels(QRect(120, 120, box.labelWidth(), box.labelHeight()), &box));
    EXPECT_EQ(box.Frame_Msg->width(), Twips::toPixelsX(box.boxWidth(), &box));
}

TEST(MessBoxTest, CentresOverTheGivenWindow)
{
    QWidget owner;
    owner.setGeometry(100, 200, 800, 600);
    MessBox box("Message", 0, "T");
    // Centres are whole pixels, so halving an odd difference may leave them one pixel apart, which
    // the check below allows.
    box.centreOver(&owner);
    // Without a window manager there is no frame: the box's own area is centred over the owner's.
    EXPECT_LE((box.geometry().center() - owner.geometry().center()).manhattanLength(), 1)
        << box.geometry().x() << "," << box.geometry().y();
}

// The second argument works both ways: it passes in the least number of digits and returns the
// number used. So 5 with 8 is padded to 00000101, while 36 with 1 grows to 6 digits.
TEST(MessBoxTest, DecToBinGrowsToFitTheValue)
{
    struct Case
    {
        int value;
        int bitsIn;
        QString digits;
        int bitsOut;
    };
    const Case cases[] = {{36, 1, "100100", 6}, {0, 1, "0", 1},  {1, 1, "1", 1},
                          {15, 1, "1111", 4},   {16, 1, "10000", 5}, {5, 8, "00000101", 8},
                          {32767, 1, "111111111111111", 15}};
    for (const Case &c : cases) {
        // A copy is needed because the call changes its argument and the cases are constant.
        int bits = c.bitsIn;
        EXPECT_EQ(MessBox::DecToBin(c.value, bits), c.digits) << c.value;
        EXPECT_EQ(bits, c.bitsOut) << c.value;
    }
}

// Blanks are skipped wherever they stand, so "1 0" reads as binary 10, which is 2. An empty string
// gives 0.
TEST(MessBoxTest, BinToDecIgnoresSpaces)
{
    const std::pair<QString, QString> cases[] = {
        {"0010", "2"}, {"1 0", "2"}, {"1111", "15"}, {"0000", "0"}, {"", "0"}, {" 1 0 0 ", "4"},
        // Held as a 16-bit value: a longer string saturates.
        {"111111111111111", "32767"}, {"11111111111111111111", "32767"}};
    for (const auto &[bin, dec] : cases)
        EXPECT_EQ(MessBox::BinToDec(bin), dec) << bin.toStdString();
}

} // namespace

// The title bar a window manager draws: the title in a bold font of at least 9 points, beside a window
// icon and up to three buttons of at least 16 pixels each at 96 dpi.
int titleBarNeeds(const QString &title, const QWidget &window)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    // pointSizeF() is -1 for a font whose size is set in pixels; the maximum turns that into 9 as
    // well.
    font.setPointSizeF(std::max(9.0, font.pointSizeF()));
    font.setBold(true);
    // Four items, the icon and three buttons, of 16 pixels at 15 twips each make 960 twips, or 64
    // pixels at 96 dpi.
    return QFontMetrics(font).horizontalAdvance(title) + Twips::toPixelsX(4 * 16 * 15, &window);
}

TEST(MessBoxTest, TitleBarWithoutButtonsHoldsTheWholeTitle)
{
    struct Case
    {
        const char *text;
        int flags;
        const char *title;
    };
    // Titles that a narrow box cut short.
    const Case cases[] = {
        {"Done.", 64, "Offset"},
        {"Set the Signal Generator to 50 MHz.", 49, "Set the Signal Generator"},
        {"Are you sure ?", 36, "Disable Auto Mode"},
        {"Test Passed.", 64, "Edge Trigger Sensitivity & AUX / End of Test"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        MessBox box(c.text, c.flags, c.title);
        // CustomizeWindowHint switches off the default title bar hints, so the buttons stay away
        // unless they are asked for by name.
        const Qt::WindowFlags flags = box.windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
        for (Qt::WindowType button : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
            EXPECT_FALSE(flags.testFlag(button));
        // Fixed size: no resize handle.
        EXPECT_EQ(box.minimumSize(), box.maximumSize());
        // windowTitle() includes the marker, so the room for it is counted too.
        EXPECT_GE(box.width(), titleBarNeeds(box.windowTitle(), box));
        // Never narrower than the upper-case title and its margin.
        EXPECT_GE(box.boxWidth(), box.captionWidth() + 310);
    }
}

TEST(MessBoxTest, FocusedButtonShowsItsFrameFromTheStart)
{
    struct Case
    {
        int flags;
        const char *focused;
    };
    // 256 + 36 moves the default one button to the left, from No to Yes; 512 + 35 moves it two,
    // from Cancel past No to Yes.
    const Case cases[] = {{36, "No"}, {35, "Cancel"}, {0, "OK"}, {256 + 36, "Yes"}, {512 + 35, "Yes"}};
    for (const Case &c : cases) {
        bool hasFocus = false; // the window may not be active on every platform: its focus widget
        bool isDefault = false;
        bool framesShown = false;
        QString focused;
        // The action only looks and gives no answer, so the helper closes the box and the returned
        // value is not used.
        askAndAnswer("Go on?", c.flags, "T", [&](MessBox &box) {
            focused = focusedCaption(box);
            const auto *button = qobject_cast<const QPushButton *>(box.focusWidget());
            hasFocus = button && box.focusWidget() == button && button->focusPolicy() != Qt::NoFocus;
            isDefault = button && button->isDefault();
            // Qt sets this attribute on a window once the focus is moved by keyboard, and many
            // styles draw the focus frame only then. Here it has to be set before any key is
            // pressed.
            framesShown = box.testAttribute(Qt::WA_KeyboardFocusChange);
        });
        EXPECT_EQ(focused, c.focused) << c.flags;
        EXPECT_TRUE(hasFocus) << c.flags;
        EXPECT_TRUE(isDefault) << c.flags;
        EXPECT_TRUE(framesShown) << c.flags;
    }
}

TEST(MessBoxTest, LongTextWrapsAndStaysOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The path has no blanks and grows to at least twice the screen width, so wrapping between
    // words alone could not fit it.
    QString path = "/usr/lib/x86_64-linux-gnu";
    while (QFontMetrics(QApplication::font()).horizontalAdvance(path) < 2 * screen.width())
        path += "/gpib";
    const QString text = "The GPIB library libgpib.so.0 could not be loaded from " + path
                         + " because the file is missing or is not a GPIB library of a known kind.";
    MessBox wide(text, 16, "GPIB Driver");
    EXPECT_LE(wide.frameGeometry().width(), screen.width());
    EXPECT_LE(wide.width(), screen.width());
    // 195 is the smallest line height accepted in the layout test, so this asks for more than
    // three such lines.
    EXPECT_GT(wide.labelHeight(), 3 * 195);
    // Wrapped, not cut: the words are all there, the path broken where it had to be.
    QString shown = wide.Label_Msg->text();
    // Wrapping may replace a blank with a line break or put a break inside the path. With both
    // removed on each side, only lost or added characters make a difference.
    EXPECT_EQ(shown.remove('\n').remove(' '), QString(text).remove(' '));
    EXPECT_LE(wide.Label_Msg->geometry().right(), wide.width());

    QStringList lines;
    // 500 lines are meant to be higher than the screen, so the text has to be shortened while the
    // buttons stay inside the window.
    for (int i = 0; i < 500; ++i)
        lines << QString("Line %1").arg(i);
    MessBox tall(lines.join('\n'), 1, "T");
    EXPECT_LE(tall.height(), screen.height());
    EXPECT_LE(tall.Button[0]->geometry().bottom(), tall.height());
    // U+2026 is the ellipsis that marks the text as cut.
    EXPECT_TRUE(tall.Label_Msg->text().endsWith(QChar(0x2026)));
}

TEST(MessBoxTest, CentredOverAWindowAtTheEdgeStaysOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    // Most of the owner's width is on the screen but its right and bottom edges lie beyond it. Its
    // centre is about 10 pixels from the right edge, so plain centring would push the wider box
    // off the screen.
    owner.setGeometry(screen.right() - 60, screen.bottom() - 40, 100, 80);
    MessBox box("A message that makes the box wider than the owner.", 0, "T");
    box.centreOver(&owner);
    const QRect placed(box.pos(), box.size());
    EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y();
}
