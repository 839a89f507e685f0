#pragma once

#include "results/CertificateNumbers.h"
#include "results/ResultReader.h"

#include <QHash>

#include <QList>
#include <QString>
#include <QStringList>

class Station;
struct DatabaseTarget;

// The history of a scope from the results database: the runs of its serial, newest first.

// Why the results database cannot be read ("there is no results database (...)."), "" when it can be
// asked; a database file that does not exist is not made by asking.
QString ResultsReadProblem(const DatabaseTarget &target);
// The serial whose runs are asked for: the operator's entry (the log, or --serial), else the serial of
// the scope's identification reply; "" when neither names one.
QString HistorySerial(Station &station);
// The listing: per run its date, operator and the full sequence's verdict, then each test run with its
// verdict.
// A run with a certificate names its number and the SHA-256 of the record it was made of.
QStringList HistoryLines(const QString &serial, const QList<RunSummary> &runs,
                         const QHash<QString, IssuedCertificate> &certificates = {});
// Menu "History" on the console: the listing on the display. With no database, no serial or no run
// of it, it says so and the command has failed.
void ListHistory(Station &station);
// A stored verdict as the listings show it: a test without one is " ????".
QString VerdictText(TestVerdict verdict);
QString VerdictText(RowVerdict verdict);
// The full sequence's verdict as stored ("Passed"...), or what it means when none ran.
QString SequenceText(RunState verdict);
