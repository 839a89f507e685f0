/*
 * Lists the SQL that builds a first-schema database from nothing: the statements of schema step 1
 * in the given dialect, then the rows of one run. The list must be executed in order, since the
 * inserts need the tables. One run id ties the rows together and is also handed out on its own, so
 * a reader can look the run up afterwards.
 */
#pragma once

#include "results/ResultSchema.h"

#include <QStringList>

// A results database as the first schema left it: its tables, and one run with the scope among the
// bench, a two-sided row with its margin and a one-sided row, as that program stored them.
inline QStringList schemaOneDatabase(ResultSchema::Dialect dialect)
{
    QStringList statements = ResultSchema::step(1, dialect);
    // The margins are percentages. In the first measurement 1.005 lies 0.005 from the middle of
    // 0.99 to 1.01, half the way to a limit, so 50; in the second 0.9 lies 0.2 above the only
    // limit 0.7, and 0.2 / 0.7 gives 28.57.
    statements << QStringLiteral(
        "INSERT INTO runs (run_id, program_name, program_version, start_time, end_time, mode, operator, scope_serial,"
        " scope_model, scope_address, self_cal_result, self_cal_seconds, sequence_verdict) VALUES"
        " ('1f0e7c52-5d0b-4f3c-9a51-8d5c1b1d2e3f', 'Osvanti PV', '2.0.4', '2026-03-14T09:26:53.000Z',"
        " '2026-03-14T09:36:53.000Z', 'automatic', 'Ann', 'B010203', 'TDS 420A', 1,"
        " 'Self Calibration has been succesfully performed.', 182.5, 'Passed')")
               << QStringLiteral("INSERT INTO instruments (run_id, ordinal, role, address, identification) VALUES"
                                 " ('1f0e7c52-5d0b-4f3c-9a51-8d5c1b1d2e3f', 1, 'scope', 1, 'TEK/TDS 420A'),"
                                 " ('1f0e7c52-5d0b-4f3c-9a51-8d5c1b1d2e3f', 2, 'calibrator', 4, '0.!')")
               << QStringLiteral("INSERT INTO tests (run_id, ordinal, name, verdict, start_time, end_time) VALUES"
                                 " ('1f0e7c52-5d0b-4f3c-9a51-8d5c1b1d2e3f', 1, 'Offset', 'PASS',"
                                 " '2026-03-14T09:30:00.000Z', '2026-03-14T09:31:00.000Z')")
               << QStringLiteral("INSERT INTO measurements (run_id, test_id, ordinal, labels, low, high, measured, unit,"
                                 " verdict, margin, line) VALUES"
                                 " ('1f0e7c52-5d0b-4f3c-9a51-8d5c1b1d2e3f', 1, 1, '[\"CH 1\"]', 0.99, 1.01, 1.005, 'V',"
                                 " 'PASS', 50, ' CH 1 row'),"
                                 " ('1f0e7c52-5d0b-4f3c-9a51-8d5c1b1d2e3f', 1, 2, '[\"CH 2\"]', 0.7, NULL, 0.9, 'V',"
                                 " 'PASS', 28.57, ' CH 2 row')");
    return statements;
}

// Must stay equal to the id spelled out in the inserts above, or a lookup finds no run.
inline const char *schemaOneRunId()
{
    return "1f0e7c52-5d0b-4f3c-9a51-8d5c1b1d2e3f";
}
