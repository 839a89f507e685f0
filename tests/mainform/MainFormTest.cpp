/*
 * Builds the real main window in one test after another and checks its names, captions, geometry,
 * text handling and command dispatch. Controls are reached by three routes, namely the form's
 * public members, lookup by object name and the MainView enums, and several cases set a value by
 * one route and read it back by another. A press only queues its command, so the dispatch cases
 * press, check that nothing ran yet, then call letCommandsRun() and look at the result. Cases that
 * depend on activation or scrolling show the form and call processEvents(). Forms are local to
 * their test, but the override cursor belongs to the whole application.
 */
#include "program/ui/MainForm.h"
#include "core/ui/Twips.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>

#include <vector>

namespace {

// A press runs its command from the event loop: this lets it run.
void letCommandsRun()
{
    // Delivers the events already posted and returns without waiting for the window system, so a
    // check can follow at once.
    QCoreApplication::sendPostedEvents();
}

// Searches the objects the action was added to for a menu. A submenu's own action is skipped as
// its parent: "LogF" must report "F", the menu it sits in, not the menu it opens. An action found
// in no such menu, like "F" itself, gives "(bar)".
QString parentMenuName(const QAction *action)
{
    for (QObject *owner : action->associatedObjects())
        if (const auto *menu = qobject_cast<const QMenu *>(owner))
            if (menu->menuAction() != action)
                return menu->objectName();
    return QStringLiteral("(bar)");
}

TEST(MainFormTest, ControlsCarryTheirNamesAndDesignTexts)
{
    MainForm form;
    const struct
    {
        const char *name;
        const char *text;
    } labels[] = {
        {"Label1", "TDS 400"}, {"Label3", "&Test Status: "}, {"Label4", "Pass:"}, {"Label5", "Fail:"},
        {"Label6", "N/A:"},    {"Label7", "Log File:"},     {"Label8", "N/A"},
    };
    for (const auto &row : labels) {
        const auto *label = form.findChild<QLabel *>(QLatin1String(row.name));
        // Stops the test here, because the next line dereferences the pointer; the row's name
        // tells which control was not found.
        ASSERT_NE(label, nullptr) << row.name;
        EXPECT_EQ(label->text(), QLatin1String(row.text)) << row.name;
    }
    // Three labels share one object name, so a name lookup can count them but not tell them apart.
    // The Index property and the position in the Label2 array must agree, since countText(i) and
    // setCountText(i) address a label by that number.
    const QList<QLabel *> counts = form.findChildren<QLabel *>(QStringLiteral("Label2"));
    ASSERT_EQ(counts.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(form.Label2[static_cast<std::size_t>(i)]->property("Index").toInt(), i);
        EXPECT_EQ(form.countText(i), QStringLiteral("0"));
        EXPECT_EQ(form.Label2[static_cast<std::size_t>(i)]->parentWidget(), form.TestFrame);
    }

    const struct
    {
        const char *name;
        const char *caption;
        bool enabled;
    } buttons[] = {
        {"HideStatus", "&Hide Status", true},
        {"ClearTests2", "&Clear Display", false},
        {"ExitTestButton", "&Exit Test", false},
    };
    for (const auto &row : buttons) {
        const auto *button = form.findChild<QPushButton *>(QLatin1String(row.name));
        ASSERT_NE(button, nullptr) << row.name;
        EXPECT_EQ(button->text(), QLatin1String(row.caption)) << row.name;
        EXPECT_EQ(button->isEnabled(), row.enabled) << row.name;
    }

    // The lookup by name and the public member must give the same widget; other cases use either
    // one.
    EXPECT_EQ(form.findChild<QPlainTextEdit *>(QStringLiteral("Display")), form.Display);
    EXPECT_TRUE(form.Display->isReadOnly());
    EXPECT_EQ(form.findChild<QGroupBox *>(QStringLiteral("TestFrame")), form.TestFrame);
    EXPECT_EQ(form.StatusList->parentWidget(), form.TestFrame);
    EXPECT_EQ(form.HideStatus->parentWidget(), form.TestFrame);
    EXPECT_EQ(form.findChild<QListWidget *>(QStringLiteral("StatusList")), form.StatusList);
}

TEST(MainFormTest, FontsAndFixedPlaces)
{
    MainForm form;
    const struct
    {
        QWidget *widget;
        const char *family;
        double points;
        bool fixedPitch;
    } fonts[] = {
        {form.Display, "Courier", 9.75, true},
        {form.StatusList, "Courier New", 9, true},
        {form.Label3, "MS Sans Serif", 12, false},
        {form.Label1, "MS Sans Serif", 13.5, false},
    };
    for (const auto &row : fonts) {
        const QFont font = row.widget->font();
        // QFont::family() returns the family asked for, not the one the system found, so this
        // holds on a machine without these fonts.
        EXPECT_EQ(font.family(), QLatin1String(row.family)) << row.family;
        EXPECT_DOUBLE_EQ(font.pointSizeF(), row.points) << row.family;
        // Checked in both directions: the hint steers the substitute when the family is missing,
        // and columns of results need a fixed pitch while the labels must not ask for one.
        EXPECT_EQ(font.styleHint() == QFont::Monospace, row.fixedPitch) << row.family;
    }

    const struct
    {
        QWidget *widget;
        // Left, top, width and height in twips. The list ends at 240 + 1185 = 1425 and the panel
        // at 1575; both grow by the same amount, so the 150 below the list stays. The display ends
        // at 7680, 120 above the scope label at 7800.
        QRect twips;
    } places[] = {
        // The panel and its list are as much taller as the nine lines need in the font in use.
        {form.Display, {120, 0, 9975, 7680}},
        {form.TestFrame, {120, 0, 9975, 1575 + form.panelGrowthTwips()}},
        {form.StatusList, {2610, 240, 4755, 1185 + form.panelGrowthTwips()}},
        {form.Label1, {1440, 7800, 7380, 375}},
    };
    for (const auto &row : places)
        EXPECT_EQ(row.widget->geometry(), Twips::toPixels(row.twips, row.widget)) << row.widget->objectName().toStdString();
    // Only the corner is compared, so the button's size may differ from a fixed number of twips.
    EXPECT_EQ(form.ExitTestButton->geometry().topLeft(), Twips::toPixels(QPoint(9000, 7800), form.ExitTestButton));

    // The width is the display's 9975 with its left margin of 120 repeated on the right: 120 +
    // 9975 + 120 = 10215.
    EXPECT_EQ(form.centralWidget()->size(), Twips::toPixels(QSize(10215, 8265), &form));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Asks for the role the label really draws its text with, so the check holds whichever palette
    // entry carries the colour.
    EXPECT_EQ(form.Label1->palette().color(form.Label1->foregroundRole()), QColor(0, 0, 255));
}

TEST(MainFormTest, MenusHaveTheirCaptionsPlacesAndFirstStates)
{
    MainForm form;
    // The captions are the raw action texts: a single "&" marks the access key and "&&" stands for
    // a printed ampersand. Four commands start disabled: CloseLogFile, PrintStart, DisableAuto and
    // ClearTests.
    const struct
    {
        const char *name;
        const char *parent;
        const char *caption;
        bool enabled;
    } items[] = {
        {"F", "(bar)", "&File", true},
        {"LogF", "F", "&Log File", true},
        {"CreateLogFile", "LogF", "Create &New File", true},
        {"AppendLogFile", "LogF", "&Import/Append to Existing File", true},
        {"CloseLogFile", "LogF", "&Close Log File", false},
        {"PrintStart", "F", "&Print", false},
        {"PrintCertificate", "F", "Print &Certificate", true},
        {"SaveResultRecord", "F", "Save &Result Record...", true},
        {"Laboratory", "F", "La&boratory...", true},
        {"ReferenceStandards", "F", "Reference &Standards...", true},
        {"FExit", "F", "E&xit", true},
        {"P", "(bar)", "&P/V", true},
        {"FSeq", "P", "&Full Sequence", true},
        {"AsFoundAsLeft", "P", "As Found and As &Left", true},
        {"SPC", "P", "&Self Cal (SPC)", true},
        {"Acq", "P", "&Acquisition", true},
        {"Offset", "Acq", "&Offset Accuracy", true},
        {"Gain", "Acq", "&DC Voltage Measurement Accuracy", true},
        {"BandWidth", "Acq", "&Bandwidth", true},
        {"DelayChannels", "Acq", "&Delay Between Channels", true},
        {"Tb", "P", "&Timbase", true},
        {"DeltaTime", "Tb", "Delta &Time Measuremant", true},
        {"SampleRate", "Tb", "&Long Term Sample Rate && Delay Time", true},
        {"Tr", "P", "T&rigger", true},
        {"TrigLvl", "Tr", "Trigger &Level or Threshold @ DC", true},
        {"TrigSensitivity", "Tr", "Edge Trigger &Sensitivity && AUX", true},
        {"Os", "P", "&Output Signal", true},
        {"ProbeComp", "Os", "&Probe Compensator", true},
        {"U", "(bar)", "&Utilities", true},
        {"ViewErrorLog", "U", "&Scope Error Log", true},
        {"FManual", "U", "&Baltrix", true},
        {"DisableAuto", "U", "Disable Auto Mode", false},
        {"V", "(bar)", "&View", true},
        {"ShowTestStatus", "V", "&Show Test Status", true},
        {"ClearTests", "V", "&Clear Display/Status", false},
        {"ShowVersions", "V", "Show Module Versions", true},
        {"History", "V", "&History", true},
        {"A", "(bar)", "&About", true},
    };
    for (const auto &row : items) {
        // The type in the lookup matters: a menu and the action that opens it can bear the same
        // name, as "P" does, which is found as a QMenu further down.
        const QAction *action = form.findChild<QAction *>(QLatin1String(row.name));
        ASSERT_NE(action, nullptr) << row.name;
        EXPECT_EQ(action->text(), QLatin1String(row.caption)) << row.name;
        EXPECT_EQ(action->isEnabled(), row.enabled) << row.name;
        EXPECT_EQ(parentMenuName(action), QLatin1String(row.parent)) << row.name;
    }
    // "&About" is a command of the bar, not a menu; "&Show Test Status" carries a check mark, unset.
    EXPECT_EQ(form.menuItem(QStringLiteral("A"))->menu(), nullptr);
    EXPECT_TRUE(form.menuItem(QStringLiteral("ShowTestStatus"))->isCheckable());
    EXPECT_FALSE(form.itemChecked(MainView::Item::ShowTestStatus));
    for (const char *separator : {"Fs01", "Ps1", "Us1", "Vs1"})
        EXPECT_TRUE(form.menuItem(QLatin1String(separator))->isSeparator()) << separator;

    // "As Found and As Left" stands beside "Full Sequence", and the P/V menu's access keys are its items' own.
    const QList<QAction *> pv = form.findChild<QMenu *>(QStringLiteral("P"))->actions();
    // Guards the two indexed reads that follow.
    ASSERT_GE(pv.size(), 2);
    EXPECT_EQ(pv[0]->objectName(), QStringLiteral("FSeq"));
    EXPECT_EQ(pv[1]->objectName(), QStringLiteral("AsFoundAsLeft"));
    QStringList keys;
    for (const QAction *action : pv) {
        // Printed ampersands go first, or the search below could take one for the mark of an
        // access key. "T&rigger" then yields "R", and upper case makes keys that differ only in
        // case count as equal.
        const QString text = QString(action->text()).replace(QStringLiteral("&&"), QString());
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        // An item without a mark, or with one at the very end, has no key and is left out.
        if (amp >= 0 && amp + 1 < text.size())
            keys.append(text.mid(amp + 1, 1).toUpper());
    }
    // A set drops duplicates, so the sizes differ as soon as two items share a key; the message
    // lists the keys found.
    EXPECT_EQ(keys.size(), QSet<QString>(keys.begin(), keys.end()).size()) << keys.join(QLatin1Char(' ')).toStdString();
}

TEST(MainFormTest, ViewSwitchesReachTheirControls)
{
    MainForm form;
    using Menu = MainView::Menu;
    // The menus are switched through the enum here and read back by object name below, which ties
    // each enum value to its action.
    for (Menu menu : {Menu::File, Menu::PV, Menu::Utilities, Menu::View, Menu::About}) {
        form.setMenuEnabled(menu, false);
        EXPECT_FALSE(form.menuEnabled(menu));
    }
    for (const char *name : {"F", "P", "U", "V", "A"})
        EXPECT_FALSE(form.menuItem(QLatin1String(name))->isEnabled()) << name;
    // Unlocked again: the panel's button follows its menu (see the test-lock case below).
    for (Menu menu : {Menu::File, Menu::PV, Menu::Utilities, Menu::View, Menu::About})
        form.setMenuEnabled(menu, true);

    using Item = MainView::Item;
    const struct
    {
        Item item;
        const char *name;
    } items[] = {
        {Item::CreateLogFile, "CreateLogFile"}, {Item::AppendLogFile, "AppendLogFile"},
        {Item::CloseLogFile, "CloseLogFile"},   {Item::PrintStart, "PrintStart"},
        {Item::DisableAuto, "DisableAuto"},     {Item::ShowTestStatus, "ShowTestStatus"},
        {Item::ClearTests, "ClearTests"},       {Item::ClearTests2, "ClearTests2"},
        {Item::ExitTestButton, "ExitTestButton"},
    };
    for (const auto &row : items) {
        // Some rows are menu actions and others push buttons. QObject is their common base, and
        // both have the properties "enabled" and "text", so one loop can read either kind.
        QObject *control = form.findChild<QObject *>(QLatin1String(row.name));
        ASSERT_NE(control, nullptr) << row.name;
        // Both values are set in turn, so a setter that does nothing fails on one of them whatever
        // the control's first state was.
        for (bool enabled : {true, false}) {
            form.setItemEnabled(row.item, enabled);
            EXPECT_EQ(form.itemEnabled(row.item), enabled) << row.name;
            EXPECT_EQ(control->property("enabled").toBool(), enabled) << row.name;
        }
        form.setItemCaption(row.item, QStringLiteral("New &Caption"));
        EXPECT_EQ(control->property("text").toString(), QStringLiteral("New &Caption")) << row.name;
    }

    form.setItemChecked(Item::ShowTestStatus, true);
    EXPECT_TRUE(form.menuItem(QStringLiteral("ShowTestStatus"))->isChecked());

    form.setTitle(QStringLiteral("Offset - Test ACQ / 1 of 4  (Auto)"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Offset - Test ACQ / 1 of 4  (Auto)"));
    form.setStatusLines({QStringLiteral(" a - N/A"), QStringLiteral(" b - PASS")});
    // The second call replaces the lines of the first: one line remains, not three.
    form.setStatusLines({QStringLiteral(" c - FAIL")});
    ASSERT_EQ(form.StatusList->count(), 1);
    EXPECT_EQ(form.StatusList->item(0)->text(), QStringLiteral(" c - FAIL"));
    form.setCountText(2, QStringLiteral("9"));
    EXPECT_EQ(form.Label2[2]->text(), QStringLiteral("9"));
    form.setLogFileLabel(QStringLiteral("B012345"));
    EXPECT_EQ(form.Label8->text(), QStringLiteral("B012345"));
    form.setScopeLabel(QStringLiteral("TDS 420A, F/W: v1.1e"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("TDS 420A, F/W: v1.1e"));
}

TEST(MainFormTest, FailedCountIsPureRedOrButtonText)
{
    MainForm form;
    // Reads the palette anew at each call, so the same lambda serves before and after the colour
    // is put back.
    const auto colour = [&form] { return form.Label2[1]->palette().color(form.Label2[1]->foregroundRole()); };
    form.setFailedCountRed(true);
    EXPECT_EQ(colour(), QColor(255, 0, 0));
    // The neighbouring count must keep its colour; only index 1 turns red.
    EXPECT_NE(form.Label2[0]->palette().color(form.Label2[0]->foregroundRole()), QColor(255, 0, 0));
    form.setFailedCountRed(false);
    // Compared with the application's palette rather than a fixed colour, so it holds under any
    // theme.
    EXPECT_EQ(colour(), QApplication::palette().color(QPalette::ButtonText));
}

TEST(MainFormTest, PanelShowsOnlyWhileTheDisplayIsMovedDown)
{
    MainForm form;
    form.show();
    // A point inside the panel's list, above the display's lowered top.
    const QPoint inList = form.StatusList->mapTo(form.centralWidget(), QPoint(5, 5));
    // childAt() gives the innermost widget at the point, which for a text edit is usually its
    // viewport. The ancestor test therefore counts a hit inside the display as the display.
    const auto onTop = [&form, inList] {
        QWidget *hit = form.centralWidget()->childAt(inList);
        return hit && (hit == form.Display || form.Display->isAncestorOf(hit)) ? "Display" : "panel";
    };
    // At first the display starts at 0 like the panel and covers it, so which one shows is a
    // matter of stacking.
    EXPECT_STREQ(onTop(), "Display");

    const struct
    {
        int top;
        int height;
        // Both steps end at the same bottom: 1680 + 6000 = 7680 and 0 + 7680 = 7680. Lowered, the
        // display starts 105 twips below an ungrown panel, which ends at 1575.
        const char *onTop;
    } steps[] = {{1680, 6000, "panel"}, {0, 7680, "Display"}};
    for (const auto &step : steps) {
        form.setDisplayGeometry(step.top, step.height);
        // The form reports the place it was asked for, not the one corrected for the panel's
        // growth, so a caller gets back the values it set.
        EXPECT_EQ(form.displayTopTwips(), step.top);
        EXPECT_EQ(form.displayHeightTwips(), step.height);
        // Below a panel grown for its lines the display starts lower; its bottom stays.
        const int lowered = step.top > 0 ? form.panelGrowthTwips() : 0;
        // With a growth of 300, for example, the top becomes 1980 and the height 5700, which still
        // ends at 7680. At top 0 no correction applies.
        EXPECT_EQ(form.Display->geometry(),
                  Twips::toPixels(QRect(120, step.top + lowered, 9975, step.height - lowered), form.Display));
        EXPECT_STREQ(onTop(), step.onTop) << step.top;
    }
}

TEST(MainFormTest, LinesJoinWithCrLfAndAnEmptyDisplayTakesTheLineWhole)
{
    const struct
    {
        std::vector<const char *> appended;
        const char *text;
        bool empty;
    } cases[] = {
        {{""}, "", true},
        {{"", "", "Offset"}, "Offset", false},
        {{"Offset", "CH1 .5"}, "Offset\r\nCH1 .5", false},
        {{"Offset", ""}, "Offset\r\n", false},
        {{"", "Offset", "", "x"}, "Offset\r\n\r\nx", false},
    };
    for (const auto &row : cases) {
        // A new form for each row, because the display keeps its text between appends.
        MainForm form;
        for (const char *line : row.appended)
            form.appendDisplayLine(QLatin1String(line));
        // For the last row the display goes from "" to "Offset", then "Offset\r\n", then
        // "Offset\r\n\r\nx". The leading empty line leaves no trace, while one after text adds a
        // line break.
        EXPECT_EQ(form.displayText(), QLatin1String(row.text)) << row.text;
        EXPECT_EQ(form.displayIsEmpty(), row.empty) << row.text;
    }
}

TEST(MainFormTest, DisplayKeepsEveryCharacterAndClears)
{
    MainForm form;
    // Micro sign and a no-break space come through unchanged.
    const QString line = QStringLiteral("  1.00 \u00B5s\u00A0 >PASS");
    form.appendDisplayLine(QStringLiteral("head"));
    form.appendDisplayLine(line);
    // QPlainTextEdit::toPlainText() turns a no-break space into an ordinary one, so reading the
    // display back that way would fail here.
    EXPECT_EQ(form.displayText(), QStringLiteral("head\r\n") + line);

    form.setDisplayText(QStringLiteral("a\r\nb"));
    // CR and LF together make one break: two blocks, not three. The text read back below has the
    // pair again.
    EXPECT_EQ(form.Display->document()->blockCount(), 2);
    form.appendDisplayLine(QStringLiteral("c"));
    EXPECT_EQ(form.displayText(), QStringLiteral("a\r\nb\r\nc"));

    // A null string clears the display, and the next line must then go in without a leading line
    // break.
    form.setDisplayText(QString());
    EXPECT_TRUE(form.displayIsEmpty());
    form.appendDisplayLine(QStringLiteral("d"));
    EXPECT_EQ(form.displayText(), QStringLiteral("d"));
}

TEST(MainFormTest, DisplayEndPutsTheCaretAtTheStartOfTheLastLine)
{
    MainForm form;
    form.show();
    form.activateWindow();
    // Enough lines to overflow the display, so that the scroll check at the end means something.
    for (int i = 0; i < 200; ++i)
        form.appendDisplayLine(QStringLiteral("line %1").arg(i));
    form.showDisplayEnd();
    QApplication::processEvents();
    const QTextBlock last = form.Display->document()->lastBlock();
    EXPECT_EQ(last.text(), QStringLiteral("line 199"));
    EXPECT_EQ(form.Display->textCursor().position(), last.position());
    EXPECT_EQ(form.focusWidget(), form.Display);
    // The newest line is in view, the first one scrolled out.
    EXPECT_TRUE(form.Display->viewport()->rect().contains(form.Display->cursorRect()));
    EXPECT_GT(form.Display->verticalScrollBar()->value(), 0);
}

TEST(MainFormTest, EveryControlRunsTheHandlerOfItsName)
{
    MainForm form;
    QStringList ran;
    const QStringList menuCommands = {
        "CreateLogFile", "AppendLogFile", "CloseLogFile", "PrintStart",      "FExit",     "FSeq", "AsFoundAsLeft",
        "SPC",           "Offset",        "Gain",         "BandWidth",       "DelayChannels",
        "DeltaTime",     "SampleRate",    "TrigLvl",      "TrigSensitivity", "ProbeComp", "ViewErrorLog",
        "FManual",       "DisableAuto",   "ShowTestStatus", "ClearTests",    "ShowVersions", "A",
        "SaveResultRecord", "Laboratory", "ReferenceStandards",
    };
    // The last name is the command's, not the control's: ExitTestButton runs "ExitTest".
    const QStringList buttonCommands = {"HideStatus", "ClearTests2", "ExitTest"};
    // The name is captured by value because the handlers outlive the loop and its temporary list;
    // a reference would dangle.
    for (const QString &name : menuCommands + buttonCommands)
        form.setCommand(name, [&ran, name] { ran.append(name); });

    for (const QString &name : menuCommands) {
        QAction *action = form.menuItem(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        // Some items start disabled, and triggering a disabled action does nothing.
        action->setEnabled(true);
        ran.clear();
        action->trigger();
        // Not inside the press: after it has returned.
        EXPECT_TRUE(ran.isEmpty()) << name.toStdString();
        letCommandsRun();
        // Comparing the whole list shows that the handler ran exactly once and that no other one
        // ran with it.
        EXPECT_EQ(ran, QStringList{name});
    }
    const struct
    {
        QPushButton *button;
        const char *command;
    } buttons[] = {
        {form.HideStatus, "HideStatus"}, {form.ClearTests2, "ClearTests2"}, {form.ExitTestButton, "ExitTest"}};
    for (const auto &row : buttons) {
        // ClearTests2 and ExitTestButton start disabled, and click() on a disabled button is
        // ignored.
        row.button->setEnabled(true);
        ran.clear();
        row.button->click();
        EXPECT_TRUE(ran.isEmpty()) << row.command;
        letCommandsRun();
        EXPECT_EQ(ran, QStringList{QLatin1String(row.command)});
    }
}

TEST(MainFormTest, ExitTestSetsTheFlagAndLocksItself)
{
    MainForm form;
    bool testAborted = false;
    // The command only sets a flag, so the button found disabled afterwards was locked by the form
    // itself.
    form.setCommand(QStringLiteral("ExitTest"), [&testAborted] { testAborted = true; });
    form.setItemEnabled(MainView::Item::ExitTestButton, true);
    form.ExitTestButton->click();
    letCommandsRun();
    EXPECT_TRUE(testAborted);
    EXPECT_FALSE(form.ExitTestButton->isEnabled());
    EXPECT_FALSE(form.itemEnabled(MainView::Item::ExitTestButton));
}

TEST(MainFormTest, CheckMarkChangesOnlyThroughTheCommand)
{
    MainForm form;
    QAction *item = form.menuItem(QStringLiteral("ShowTestStatus"));
    // No command is set yet. Qt flips the mark of a checkable action when it is triggered, so the
    // form has to undo that for the mark to stay unset.
    item->trigger();
    letCommandsRun();
    EXPECT_FALSE(item->isChecked());

    // The command reads the mark as it was before the click, as the panel toggle does.
    QList<bool> seen;
    form.setCommand(QStringLiteral("ShowTestStatus"), [&form, &seen] {
        const bool shown = form.itemChecked(MainView::Item::ShowTestStatus);
        seen.append(shown);
        form.setItemChecked(MainView::Item::ShowTestStatus, !shown);
    });
    for (int press = 0; press < 3; ++press) {
        item->trigger();
        letCommandsRun();
    }
    // The first press sees false and sets true, the second sees true and sets false, the third
    // sees false and leaves the mark set. The extra parentheses keep the macro from splitting the
    // list at its commas.
    EXPECT_EQ(seen, (QList<bool>{false, true, false}));
    EXPECT_TRUE(item->isChecked());
}

TEST(MainFormTest, FirstActivationRunsOnceAfterShowing)
{
    MainForm form;
    int runs = 0;
    bool visibleThen = false;
    form.setFirstActivation([&] {
        ++runs;
        visibleThen = form.isVisible();
    });
    form.show();
    // show() alone must not run the handler; it waits for the event loop, when the window is
    // already visible.
    EXPECT_EQ(runs, 0);
    QApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(visibleThen);
    form.hide();
    // Showing the window a second time must not run the handler again.
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST(MainFormTest, CloseRunsTheClosingHandlerOnce)
{
    MainForm form;
    int closings = 0;
    // The handler closes the form from inside its own closing. Without a guard in the form this
    // would call the handler again and again.
    form.setCloseHandler([&] {
        ++closings;
        // Another close while the closing sequence lets events run.
        form.close();
    });
    form.show();
    EXPECT_TRUE(form.close());
    EXPECT_EQ(closings, 1);
    EXPECT_FALSE(form.isVisible());
}

TEST(MainFormTest, ExitClosesTheWindowUntilTheProgramHandlesIt)
{
    MainForm form;
    int closings = 0;
    form.setCloseHandler([&closings] { ++closings; });
    form.show();
    // No command is set for "FExit", so the form's own default applies: it closes the window,
    // which also runs the close handler.
    form.menuItem(QStringLiteral("FExit"))->trigger();
    letCommandsRun();
    EXPECT_EQ(closings, 1);
    EXPECT_FALSE(form.isVisible());
}

TEST(MainFormTest, HourglassIsOnePointerNotAStack)
{
    {
        // The inner block destroys the form before the last check, which looks at what its
        // destruction leaves behind.
        MainForm form;
        form.setMousePointer(MainView::Pointer::Hourglass);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Qt keeps override cursors on a stack, and each one set needs its own restore. Two calls
        // for the hourglass followed by one for the default must still leave none.
        form.setMousePointer(MainView::Pointer::Hourglass);
        form.setMousePointer(MainView::Pointer::Default);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // A second return to the default finds nothing to take away and must change nothing.
        form.setMousePointer(MainView::Pointer::Default);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Left on deliberately: the override cursor is the application's and would otherwise
        // outlive the window.
        form.setMousePointer(MainView::Pointer::Hourglass);
    }
    // A window that goes while the hourglass shows takes it along.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
