#pragma once

#include "station/EndProgram.h"

#include <QStringList>

struct TestState;

// The exit status of a run of menu commands (--run): 0 only when it verified something and all of it
// passed. A run that names a test or the full sequence must have ended at least one test, every test
// that ended must have recorded PASS and every full sequence begun must have passed; any self
// calibration must have succeeded. Of an as-found and as-left run only the as-left pass counts (the item
// as returned; its as-found verdicts stay in the record). Other commands alone (a log file, the about
// box) give 0.
int RunExitStatus(const TestState &tests, const QStringList &commands);
