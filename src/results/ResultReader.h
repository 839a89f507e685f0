#pragma once

#include "station/RunRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class QSqlQuery;
class ResultStore;

// A stored run in brief: what the history of a scope lists.
struct RunSummary
{
    struct Test
    {
        QString name;
        TestVerdict verdict = TestVerdict::None;
        QString phase;
    };

    QString runId;
    QDateTime start;
    QString operatorName;
    QString scopeModel;
    RunState sequenceVerdict = RunState::None;
    QList<Test> tests;
};

// One stored reading of a row, for its trend over a scope's runs.
struct TrendPoint
{
    QDateTime start;   // the run's start
    std::optional<double> measured;
    std::optional<double> low;
    std::optional<double> high;
};

// Reads runs back from the results database: a serial's runs newest first, a whole run, and one row's
// readings over time. Every statement takes its values bound.
class ResultReader
{
public:
    explicit ResultReader(ResultStore &store);

    // Nothing when the database could not be read (see error()).
    std::optional<QList<RunSummary>> historyOfSerial(const QString &serial);
    // The run whole: bench, files, tests and rows. Nothing when it is not stored or not readable.
    std::optional<RunRecord> record(const QString &runId);
    // The newest run of the serial, whole.
    std::optional<RunRecord> lastRecordOfSerial(const QString &serial);
    // The readings of one row (a test's row by its labels) in every run of the serial, oldest first.
    // A row as found is held against the same row as found in other runs; any other against the row as
    // the item was left (the runs without phases and the as-left passes).
    std::optional<QList<TrendPoint>> trend(const QString &serial, const QString &testName, const QStringList &labels,
                                           bool asFound = false);
    QString error() const { return m_error; }

private:
    // Opens the store once; false with its error kept.
    bool opened();
    // Runs a statement with its values bound, on the statement the connection keeps prepared (or on
    // `own`); the query that holds the rows, nothing with the error kept.
    QSqlQuery *exec(QSqlQuery &own, const QString &statement, const QVariantList &values);
    bool readRun(RunRecord &record);
    bool readInstruments(RunRecord &record);
    bool readTests(RunRecord &record);
    // A row's U, its budget and reference, its TUR and conformity (columns 11 to 16 of readTests' rows).
    static void readUncertainty(RecordMeasurement &row, const QSqlQuery &query);
    // The customer, the item's condition, the ambient conditions and the reference standards used.
    bool readCalibration(RunRecord &record);

    ResultStore &m_store;
    QString m_error;
};
