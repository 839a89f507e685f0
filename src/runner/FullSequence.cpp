/*
 * Runs the full sequence as three steps, opening, pass and closing, joined by the flags in
 * station.tests. BeginFullSeq sets SequenceActive; the pass calls the self calibration and the
 * test procedures while it holds, and the outcomes gather in FullSeqFailed and FullSeqIncomplete.
 * EndFullSeq turns these into a verdict, so it belongs only after a pass that left SequenceActive
 * set. Automatic mode is switched here too.
 */
#include "runner/FullSequence.h"

#include "station/MainView.h"
#include "station/MessageBoxApi.h"
#include "core/MessageFlags.h"
#include "station/Station.h"
#include "station/TestCatalogue.h"
#include "runner/CalibrationConditions.h"
#include "runner/TestFrame.h"
#include "report/LogFile.h"

namespace {

void runTest(Station &station, int index)
{
    const auto &procedure = station.tests.TestProcedures[static_cast<size_t>(index)];
    // A slot without a procedure is skipped.
    if (procedure)
        procedure(station);
}

} // namespace

void FSeq(Station &station)
{
    if (!BeginFullSeq(station, QStringLiteral("You have selected to do a Full Sequence PV of the ")
                                   + station.scope.ScopeModel
                                   + QStringLiteral(".\nAre you sure you want to continue ?")))
        return;
    RunSequencePass(station, true);
    if (station.tests.SequenceActive)
        EndFullSeq(station);
}

bool BeginFullSeq(Station &station, const QString &question)
{
    TestState &tests = station.tests;
    if (ShowMessage(station, question, MessageFlags::YesNo | MessageFlags::Question, QStringLiteral("Adjust"))
        == MessageFlags::No)
        return false;

    // Cancelled details stop the sequence before anything runs or is recorded.
    if (!AskCalibrationDetails(station))
        return false;
    // Set only after both ways out above, so a refused question or a cancelled form leaves no
    // half-begun sequence behind. From here on EndOfTest words its messages for a sequence.
    tests.SequenceActive = true;
    ++tests.SequencesBegun;
    station.results.beginSequence();
    if (!station.log.LogActive
        && ShowMessage(station, QStringLiteral("Logging has not been selected.\nDo you want to create a Log File ?"),
                       MessageFlags::YesNo | MessageFlags::Question, QStringLiteral("Log File"))
               == MessageFlags::Yes)
        CreateLogFile(station, &PrintScreen);
    return true;
}

void RunSequencePass(Station &station, bool selfCal)
{
    TestState &tests = station.tests;
    // Slots run from 1 to kTestCount, matching the test numbers; 0 means no verdict yet, beside 1
    // for passed and -1 for failed. Clearing them and the two flags lets a second pass in the same
    // run be judged on its own results.
    for (int i = 1; i <= TestState::kTestCount; ++i)
        tests.TestStatus[static_cast<size_t>(i)] = 0;
    TestStatusUpdate(station);
    tests.FullSeqFailed = false;
    tests.FullSeqIncomplete = false;

    if (selfCal && tests.SelfCalProcedure)
        tests.SelfCalProcedure(station);
    // The flag is looked at before each test, so a stopped test, or a self calibration that
    // answered 1, keeps the rest from running.
    for (int i = 1; i <= TestState::kTestCount && tests.SequenceActive; ++i)
        runTest(station, i);
}

// Failure outranks a gap: with one failed and one ungraded test the answer is "Failed", not
// "Incomplete".
QString SequenceVerdict(const TestState &tests)
{
    // Passed only when every test recorded PASS: a test without a verdict leaves the sequence incomplete.
    if (tests.FullSeqFailed)
        return QStringLiteral("Failed");
    if (tests.FullSeqIncomplete)
        return QStringLiteral("Incomplete");
    return QStringLiteral("Passed");
}

void EndFullSeq(Station &station)
{
    TestState &tests = station.tests;
    const QString verdict = SequenceVerdict(tests);
    station.results.endSequence(verdict);
    const bool passed = verdict == QLatin1String("Passed");
    ShowMessage(station, QStringLiteral("Full Sequence ") + verdict + QLatin1Char('.'),
                passed ? MessageFlags::Information : MessageFlags::Exclamation, QStringLiteral("Full Sequence"));
    if (passed)
        ++tests.SequencesPassed;
    tests.SequenceActive = false;
    tests.FullSeqFailed = false;
    tests.FullSeqIncomplete = false;
}

void DisableAuto(Station &station)
{
    TestState &tests = station.tests;
    const QString title = tests.AutoMode ? QStringLiteral("Disable Auto Mode") : QStringLiteral("Enable Auto Mode");
    if (ShowMessage(station, QStringLiteral("Are you sure ?"),
                    MessageFlags::YesNo | MessageFlags::Question, title) == MessageFlags::No)
        return;
    // A reference, so the edits below change the stored caption that ShowMainCaption puts in the
    // title.
    QString &caption = station.app.MainCaption;
    if (!tests.AutoMode) {
        caption += QStringLiteral("  (Auto)");
        station.view().setItemCaption(MainView::Item::DisableAuto, QStringLiteral("Disable Auto"));
        tests.AutoMode = true;
    } else {
        // Turning the mode off cuts at the marker and then trims the two spaces that stood before
        // it: "Bench  (Auto)" becomes "Bench  " and then "Bench".
        const qsizetype cut = caption.indexOf(QLatin1String("(Auto)"));
        if (cut >= 0)
            caption = caption.left(cut);
        caption = caption.trimmed();
        station.view().setItemCaption(MainView::Item::DisableAuto, QStringLiteral("Enable Auto"));
        tests.AutoMode = false;
    }
    ShowMainCaption(station);
}
