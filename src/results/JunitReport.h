#pragma once

#include "station/RunRecord.h"

#include <QByteArray>

// The record as a JUnit XML report for CI systems: one testsuite for the run (named after the scope's
// model and serial), one testcase per test run; a FAIL lists its failing rows, a test without a verdict
// is skipped, a stopped one is an error; the scope and bench identities are properties.
QByteArray JunitReport(const RunRecord &record);
