/*
 * Turns the tallies of a finished run into an exit code of 0 or 1.
 */
#include "program/ExitStatus.h"

#include "program/Commands.h"
#include "station/TestState.h"

#include <algorithm>

int RunExitStatus(const TestState &tests, const QStringList &commands)
{
    const bool verifying = std::any_of(commands.begin(), commands.end(), [](const QString &name) {
        return TestIndexOfCommand(name.trimmed()) != 0 || SequenceCommand(name.trimmed());
    });
    const bool allPassed = tests.TestsNotPassed == 0 && tests.SequencesPassed == tests.SequencesBegun
                           && tests.SelfCalsNotPassed == 0;
    // A named test that never ended could leave the failure counts at zero, so the ended tests are
    // checked too.
    if (!allPassed || (verifying && tests.TestsEnded == 0))
        return 1;
    return 0;
}
