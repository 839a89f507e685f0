#pragma once

#include "station/RunRecord.h"

// Where the run is written down as it is measured, so an end the program did not choose (a kill, a power
// loss, a lost X server) loses no row: the run's own parts, each test's start and end, each row. The
// results layer keeps it in the spool; the record recorder calls it on its own thread only.
class RunJournal
{
public:
    virtual ~RunJournal() = default;

    // The run's own parts as they stand now (its tests are written one at a time below).
    virtual void head(const RunRecord &record) = 0;
    virtual void testBegun(const RecordTest &test) = 0;
    virtual void row(const RecordMeasurement &row) = 0;
    virtual void testEnded(const RecordTest &test) = 0;
};
