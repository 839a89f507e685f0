#pragma once

#include "station/DatabaseTarget.h"

#include <QString>

#include <functional>

class Station;

// Where the run's record goes: the files asked for on the command line and the results database (or,
// while that cannot be reached, the spool in the data folder). A database problem is one note to the
// person and never stops the run.
struct RecordDestinations
{
    QString recordFile;   // --record: the JSON document
    QString junitFile;    // --junit: the JUnit XML report
    // One line for the person (the console's standard error, the window's status bar).
    std::function<void(const QString &)> note;
};

// The setting ResultsDatabase read against the data folder's default.
DatabaseTarget ResultsDatabaseTarget();
QString ResultsSpoolFolder();
// At start-up, before the spool is sent: the runs whose program ended before them are kept from their
// journals, and each run from now on keeps one in the spool as it is measured.
void JournalRuns(Station &station, const RecordDestinations &destinations);
// At start-up: a refused setting is said once; records left in the spool go to the database beside
// the run, never before it.
void SendSpooledRecords(Station &station, const RecordDestinations &destinations);
// At the end of a run that verified something: the record kept in the spool first, then the files asked
// for, then sent to the database within a bound. A record or file that could not be kept sets
// RecordNotKept (the program's exit status says so).
void DeliverRunRecord(Station &station, const RecordDestinations &destinations);
// In the window, after each command: a run that verified something has ended, and its record goes into
// the spool and on to the database now, so the history shows it at once and no end of the program loses
// it. What is verified next is a record of its own; the program's end then keeps only what came after.
void KeepRunRecord(Station &station, const RecordDestinations &destinations);
// File / Save Result Record...: the record so far, as JSON, to a file the person chooses.
void SaveResultRecord(Station &station);
