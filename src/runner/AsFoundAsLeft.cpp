#include "runner/AsFoundAsLeft.h"

#include "runner/FullSequence.h"
#include "runner/TestFrame.h"
#include "station/Station.h"
#include "station/RunRecord.h"
#include "station/RunRecorder.h"
#include "station/ScopeState.h"
#include "station/TestState.h"

#include <QScopeGuard>

namespace {

// A heading of the display and the log between the passes, so a reader of either tells them apart.
void printPhase(Station &station, const QString &text)
{
    PrintScreen(station, QString());
    PrintScreen(station, text);
}

} // namespace

void AsFoundAsLeft(Station &station)
{
    TestState &tests = station.tests;
    if (!BeginFullSeq(station, QStringLiteral("You have selected to do an As Found and As Left PV of the ")
                                   + station.scope.ScopeModel
                                   + QStringLiteral(".\nThe tests run before the Self Cal and again after it."
                                                    "\nAre you sure you want to continue ?")))
        return;
    // Whatever ends the command, the tests after it carry no phase.
    const auto noPhase = qScopeGuard([&station] { station.results.setPhase(QString()); });

    station.results.setPhase(QLatin1String(RecordTest::kAsFound));
    printPhase(station, QStringLiteral("AS FOUND - the tests before the Self Cal"));
    const int notPassedBefore = tests.TestsNotPassed;
    RunSequencePass(station, false);
    // A stop ends the command: nothing is adjusted after an as-found pass that did not end.
    if (!tests.SequenceActive)
        return;
    printPhase(station, QStringLiteral("AS FOUND: ") + RunStateName(SequenceVerdict(tests)).toUpper() + QLatin1Char('.'));
    // The run's verdict, and so an unattended run's exit status, is the item's as returned: what the
    // as-found pass found is kept in the record and the log, not counted against the run.
    tests.TestsNotPassed = notPassedBefore;

    station.results.setPhase(QLatin1String(RecordTest::kAsLeft));
    printPhase(station, QStringLiteral("AS LEFT - the Self Cal and the tests again"));
    RunSequencePass(station, true);
    if (tests.SequenceActive)
        EndFullSeq(station);
}
