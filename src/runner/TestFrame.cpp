/*
 * Frames each test from locking the menus to the closing message, and sends printed lines to the
 * display and the open log. BeginTest clears TestAborted, OperatorPrompt may set it while the test
 * runs, and EndOfTest reads it to choose between an abort and a verdict. An abort clears
 * SequenceActive, which stops a full sequence; a verdict goes into TestStatus and the sequence
 * flags. The two calls must be paired, since EndOfTest restores the title and menus that BeginTest
 * changed.
 */
#include "runner/TestFrame.h"

#include "equipment/SignalRouter.h"
#include "core/DoEvents.h"
#include "station/GpibDriver.h"
#include "station/MainView.h"
#include "station/MessageBoxApi.h"
#include "core/MessageFlags.h"
#include "runner/ResetAll.h"
#include "results/RunRecording.h"
#include "station/Station.h"
#include "runner/SystemCabling.h"
#include "station/TestCatalogue.h"
#include "report/LogFile.h"
#include "scope/ScopeControl.h"
#include "station/AppState.h"
#include "station/BusState.h"
#include "station/LogState.h"

namespace {

const QString kAutoMarker = QStringLiteral("  (Auto)");

QString testName(Station &station)
{
    const int current = station.tests.CurrentTest;
    // Outside 1 to kTestCount there is no test to name, so titles and headings get an empty name
    // instead of an array read out of range.
    if (current < 1 || current > TestState::kTestCount)
        return {};
    return station.app.TestNames[static_cast<size_t>(current)];
}

// The verdict message of an aborted test; a stop before any result line writes nothing.
QString abortMessage(Station &station, int testNr, TestResult result)
{
    QString message;
    // A test number of 0 or a result of NoVerdict skips both printed endings, leaving just the
    // sequence message, or an empty string outside a sequence.
    if (result != TestResult::NoVerdict && testNr != 0 && station.driver().busLost()) {
        // No operator stopped it: the back end has said what was lost, the end says the bus went.
        PrintScreen(station, QString());
        PrintScreen(station, QStringLiteral("TEST SEQUENCE ENDED: THE GPIB BUS WAS LOST."));
        message = QStringLiteral("Test Sequence Ended: the GPIB bus was lost.");
        if (station.tests.SequenceActive)
            message += QStringLiteral("\nFull Sequence Terminated.");
    } else if (result != TestResult::NoVerdict && testNr != 0) {
        PrintScreen(station, QString());
        PrintScreen(station, QStringLiteral("TEST SEQUENCE TERMINATED BY OPERATOR."));
        message = QStringLiteral("Test Sequence Terminated by Operator.");
        if (station.tests.SequenceActive)
            message += QStringLiteral("\nFull Sequence Terminated.");
    } else if (station.tests.SequenceActive) {
        message = QStringLiteral("Full Sequence Terminated.");
    }
    station.view().setMousePointer(MainView::Pointer::Default);
    // Cleared last, since the wording above still reads SequenceActive. Clearing it ends the loop
    // in RunSequencePass and keeps its callers from EndFullSeq; clearing TestAborted keeps this
    // stop from carrying over to what follows.
    station.tests.SequenceActive = false;
    station.tests.TestAborted = false;
    return message;
}

QString verdictMessage(Station &station, int testNr, TestResult result)
{
    TestState &tests = station.tests;
    // A test without a complete verdict (an ungraded row) records nothing: an ungraded test is no pass,
    // and a full sequence that holds one cannot pass.
    if (result == TestResult::NoVerdict) {
        tests.FullSeqIncomplete = true;
        return {};
    }
    const bool valid = testNr >= 1 && testNr <= TestState::kTestCount;
    QString message;
    if (result == TestResult::Failed) {
        if (valid)
            tests.TestStatus[static_cast<size_t>(testNr)] = -1;
        // RunSequencePass clears this at the start of a pass, so a failure from a test run alone
        // beforehand does not count there.
        tests.FullSeqFailed = true;
        // Inside a sequence the message stays empty, because EndFullSeq gives one verdict for the
        // whole pass.
        if (!tests.SequenceActive)
            message = QStringLiteral("Test Failed.") + QString(14, QLatin1Char(' '));
    } else {
        if (valid)
            tests.TestStatus[static_cast<size_t>(testNr)] = 1;
        if (!tests.SequenceActive)
            message = QStringLiteral("Test Passed.") + QString(14, QLatin1Char(' '));
    }
    if (station.log.LogActive)
        RewriteStatusFile(station);
    TestStatusUpdate(station);
    return message;
}

} // namespace

void SetMenusEnabled(Station &station, bool enabled)
{
    using Menu = MainView::Menu;
    for (Menu menu : {Menu::File, Menu::PV, Menu::Utilities, Menu::View, Menu::About})
        station.view().setMenuEnabled(menu, enabled);
}

void ShowMainCaption(Station &station)
{
    station.view().setTitle(station.app.MainCaption);
}

void BeginTest(Station &station, const QString &testNameExt)
{
    QString title = testName(station);
    // An extension made only of spaces counts as none: no suffix in the title, and no reset of
    // equipment or scope below.
    const bool hasExt = !testNameExt.trimmed().isEmpty();
    if (hasExt)
        title += QStringLiteral(" - ") + testNameExt;
    if (station.tests.AutoMode)
        title += kAutoMarker;
    station.view().setTitle(title);

    SetMenusEnabled(station, false);
    station.view().setItemEnabled(MainView::Item::ExitTestButton, true);
    // A bus failure before the test is none of its readings'.
    station.bus.FailedCalls = 0;

    station.tests.TestAborted = false;
    RecordTestBegin(station);
    DoEvents();

    if (hasExt) {
        ResetAll(station);
        ResetScope(station);
    }
    // A test that ran its manual form on the automatic bench had the cables moved by hand.
    if (station.tests.AutoMode && station.tests.SystemCablingMoved) {
        // Cleared along with the request, so the technician is asked once for each time the cables
        // were moved, not before every later test.
        station.tests.SystemCablingMoved = false;
        ShowSystemCabling(station);
    }
}

void EndOfTest(Station &station, int testNr, TestResult result)
{
    QString reminder;
    // In a manual test, 3 keeps its number and earns the reminder, while -3 becomes 3 without one.
    // In automatic mode both end as 3 without the reminder. A 0 stays 0 in either mode, which
    // skips the resets below.
    if (testNr >= 1 && !station.tests.AutoMode)
        reminder = QStringLiteral("Disconnect all input signals.");
    else
        testNr = testNr < 0 ? -testNr : testNr;

    if (testNr != 0) {
        ResetScope(station);
        ResetRouter(station);
    }

    RecordTestEnd(station, result);
    ++station.tests.TestsEnded;
    // Counted before the message is built, because abortMessage clears TestAborted. An aborted
    // test counts as not passed even when its result is Passed.
    if (station.tests.TestAborted || result != TestResult::Passed)
        ++station.tests.TestsNotPassed;
    QString message = station.tests.TestAborted ? abortMessage(station, testNr, result)
                                                : verdictMessage(station, testNr, result);
    // When a test in an automatic full sequence ends without an abort, both texts are empty, so no
    // message box holds up the next test.
    if (message.isEmpty())
        message = reminder;
    else if (!reminder.isEmpty())
        message += QStringLiteral("\n\n") + reminder;

    if (!message.isEmpty())
        ShowMessage(station, message, MessageFlags::Information, testName(station) + QStringLiteral(" / End of Test"));

    ShowMainCaption(station);
    SetMenusEnabled(station, true);
    station.view().setItemEnabled(MainView::Item::ExitTestButton, false);
    DoEvents();
}

void PrintFirst(Station &station, const QString &testExt, const QString &testHeadLine)
{
    PrintScreen(station, QString());
    QString heading = testName(station);
    if (!testExt.isEmpty())
        heading += QStringLiteral(" - ") + testExt;
    PrintScreen(station, heading);
    if (!testHeadLine.isEmpty()) {
        PrintScreen(station, testHeadLine);
        PrintScreen(station, QString());
    }
}

void PrintScreen(Station &station, const QString &text)
{
    MainView &view = station.view();
    // Checked before the line is appended, as the display is no longer empty afterwards. The first
    // line unlocks printing; the two clearing items are unlocked with it only while no log is
    // open.
    if (view.displayIsEmpty()) {
        view.setItemEnabled(MainView::Item::PrintStart, true);
        if (!station.log.LogActive) {
            view.setItemEnabled(MainView::Item::ClearTests, true);
            view.setItemEnabled(MainView::Item::ClearTests2, true);
        }
    }
    view.appendDisplayLine(text);
    if (station.log.LogActive)
        WriteLogLine(station, text);
    DoEvents();
    view.showDisplayEnd();
}

void OperatorPrompt(Station &station, const QString &text, int buttons)
{
    const int answer = ShowMessage(station, text, buttons | MessageFlags::Information, testName(station));
    // This only sets the flag: the test has to look at TestAborted itself to stop, and a later OK
    // does not undo an earlier Cancel.
    if (answer == MessageFlags::Cancel || answer == MessageFlags::No)
        station.tests.TestAborted = true;
}
