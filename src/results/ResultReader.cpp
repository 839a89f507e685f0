/*
 * Rebuilds stored runs from the results database. record() fills one RunRecord in four steps, each
 * with its own statements bound to the run's id; lastRecordOfSerial finds an id and hands it to
 * record(). Tests and measurements are fetched in one select for all their parents and attached
 * through a hash from id to list position. Statements go through exec, which may answer with a
 * query other than the caller's own, so rows are read through the pointer it returns. Failures
 * come back as nullopt or false with m_error set.
 */
#include "results/ResultReader.h"

#include "results/ResultStore.h"
#include "results/Uncertainty.h"
#include "results/UncertaintyJson.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Keeps "no value" apart from zero: NULL, or text that does not convert, gives nullopt, while a
// stored 0 gives 0.0. The null test comes first because a NULL can convert to 0 without an error.
std::optional<double> number(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

QDateTime time(const QVariant &value)
{
    return ResultStore::timeOf(value);
}

// The labels CH1 and 1 V become ["CH1","1 V"]. trend compares this with the stored column as plain
// text, so spacing and the order of the labels count, and the compact form must stay.
QString labelsText(const QStringList &labels)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(labels)).toJson(QJsonDocument::Compact));
}

// The reverse of labelsText. Text that is no JSON array gives an empty list, and an element that
// is no string gives an empty label.
QStringList labelsOf(const QVariant &value)
{
    QStringList labels;
    for (const QJsonValue &label : QJsonDocument::fromJson(value.toString().toUtf8()).array())
        labels.append(label.toString());
    return labels;
}

} // namespace

ResultReader::ResultReader(ResultStore &store)
    : m_store(store)
{
}

bool ResultReader::opened()
{
    if (m_store.open())
        return true;
    m_error = m_store.error();
    return false;
}

// The pointer is either to own or to a query the store holds, so the caller must not delete it,
// and must keep own alive while reading rows.
QSqlQuery *ResultReader::exec(QSqlQuery &own, const QString &statement, const QVariantList &values)
{
    if (QSqlQuery *query = m_store.execKept(own, statement, values))
        return query;
    m_error = m_store.error();
    return nullptr;
}

// Two selects serve any number of runs: one for the runs, one for all their tests. A serial
// without runs gives an empty list, not nullopt.
std::optional<QList<RunSummary>> ResultReader::historyOfSerial(const QString &serial)
{
    if (!opened())
        return std::nullopt;
    QList<RunSummary> runs;
    QHash<QString, qsizetype> index;
    QSqlQuery qOwn(m_store.database());
    QSqlQuery *qKept = exec(qOwn, QStringLiteral("SELECT run_id, start_time, operator, scope_model, sequence_verdict FROM runs"
                             " WHERE scope_serial = ? ORDER BY start_time DESC, run_id"),
              {serial});
    if (!qKept)
        return std::nullopt;
    QSqlQuery &q = *qKept;
    while (q.next()) {
        // Taken before the append, size() is the position the run is about to get: 0 for the
        // first, 1 for the second.
        index.insert(q.value(0).toString(), runs.size());
        runs.append({q.value(0).toString(), time(q.value(1)), q.value(2).toString(), q.value(3).toString(),
                     RunStateNamed(q.value(4).toString()), {}});
    }
    QSqlQuery tOwn(m_store.database());
    QSqlQuery *tKept = exec(tOwn, QStringLiteral("SELECT t.run_id, t.name, t.verdict, t.phase FROM tests t JOIN runs r ON r.run_id = t.run_id"
                             " WHERE r.scope_serial = ? ORDER BY t.run_id, t.ordinal"),
              {serial});
    if (!tKept)
        return std::nullopt;
    QSqlQuery &t = *tKept;
    while (t.next()) {
        // The tests come sorted by run id, not by time, so each finds its run through the index. A
        // test whose run the first select did not return is passed over.
        const auto at = index.constFind(t.value(0).toString());
        if (at != index.constEnd())
            runs[*at].tests.append({t.value(1).toString(), TestVerdictNamed(t.value(2).toString()), t.value(3).toString()});
    }
    return runs;
}

// Also the check that the run exists, which is why record() calls it first. The numbers in
// q.value() are positions in this select list; a column added anywhere but at the end shifts all
// those after it.
bool ResultReader::readRun(RunRecord &r)
{
    QSqlQuery qOwn(m_store.database());
    QSqlQuery *qKept = exec(qOwn, QStringLiteral(
        "SELECT program_name, program_version, program_build, host, user_name, start_time, end_time, bench, mode,"
        " operator, comments, log_name, scope_serial, scope_model, scope_firmware, scope_address,"
        " scope_identification, self_cal_result, self_cal_seconds, sequence_verdict, self_cal_passed,"
        " decision_rule, run_state, duration_seconds FROM runs"
        " WHERE run_id = ?"),
              {r.runId});
    if (!qKept)
        return false;
    QSqlQuery &q = *qKept;
    // An unknown id is no database error, so the store has no text for it and the message is made
    // here.
    if (!q.next()) {
        m_error = QStringLiteral("no run %1 in the results database").arg(r.runId);
        return false;
    }
    r.programName = q.value(0).toString();
    r.programVersion = q.value(1).toString();
    r.programBuild = q.value(2).toString();
    r.host = q.value(3).toString();
    r.user = q.value(4).toString();
    r.start = time(q.value(5));
    r.end = time(q.value(6));
    r.bench = q.value(7).toString();
    r.mode = q.value(8).toString();
    r.operatorName = q.value(9).toString();
    r.comments = q.value(10).toString();
    r.log = q.value(11).toString();
    r.scopeSerial = q.value(12).toString();
    r.serial = r.scopeSerial;
    r.scopeModel = q.value(13).toString();
    r.scopeFirmware = q.value(14).toString();
    r.scopeAddress = q.value(15).toInt();
    r.scopeIdentification = q.value(16).toString();
    // Whether the self-calibration ran is told by NULL alone. The text read from the same column
    // further down cannot show it, as NULL reads as an empty string.
    r.selfCalibrationRan = !q.value(17).isNull();
    r.decisionRule = DecisionRuleNamed(q.value(21).toString()).value_or(DecisionRule::SimpleAcceptance);
    r.selfCalibrationResult = q.value(17).toString();
    // Missing seconds become 0.0 here, whereas the run's duration below stays unset when its
    // column is NULL.
    r.selfCalibrationSeconds = number(q.value(18)).value_or(0.0);
    r.sequenceVerdict = RunStateNamed(q.value(19).toString());
    r.selfCalibrationPassed = q.value(20).toInt() != 0;
    r.state = q.value(22).toString();
    r.duration = number(q.value(23));
    return true;
}

// One table holds several kinds of row, told apart by role. For a compensation file, the
// identification column carries the file and file_modified its time; other rows, the scope's
// excepted, become instruments.
bool ResultReader::readInstruments(RunRecord &r)
{
    QSqlQuery qOwn(m_store.database());
    QSqlQuery *qKept = exec(qOwn, QStringLiteral("SELECT role, address, identification, file_modified, name FROM instruments WHERE run_id = ?"
                             " ORDER BY ordinal"),
              {r.runId});
    if (!qKept)
        return false;
    QSqlQuery &q = *qKept;
    while (q.next()) {
        const QString role = q.value(0).toString();
        if (role == QLatin1String("compensation file"))
            r.compensationFiles.append({q.value(2).toString(), time(q.value(3))});
        // Runs of the first schema listed the scope among the bench: it is the item under test.
        else if (role != QLatin1String("scope"))
            r.instruments.append({role, q.value(1).toInt(), q.value(2).toString(), q.value(4).toString()});
    }
    return true;
}

// Column numbers refer to the measurements select in readTests and must change with it. The row's
// limits, nominal and measured value have to be set before the call, because the coverage and the
// risk are worked out from the row.
void ResultReader::readUncertainty(RecordMeasurement &row, const QSqlQuery &m)
{
    row.uncertainty = number(m.value(11));
    row.noUncertainty = m.value(12).toString();
    row.tur = number(m.value(13));
    // NULL leaves conforms untouched, so a row without a stored decision is not turned into one
    // that failed.
    if (!m.value(14).isNull())
        row.conforms = m.value(14).toInt() != 0;
    row.budget = BudgetOf(ArrayOfText(m.value(15).toString()));
    row.reference = ReferenceOf(ObjectOfText(m.value(16).toString()));
    // The database keeps the budget, not its coverage: both follow from it and the row's numbers.
    if (row.uncertainty && CoverBudget(row))
        row.risk = RiskOutside(row);
}

bool ResultReader::readTests(RunRecord &r)
{
    QSqlQuery qOwn(m_store.database());
    QSqlQuery *qKept = exec(qOwn, QStringLiteral("SELECT test_id, name, verdict, start_time, end_time, phase FROM tests WHERE run_id = ?"
                             " ORDER BY ordinal"),
              {r.runId});
    if (!qKept)
        return false;
    QSqlQuery &q = *qKept;
    // Holds positions rather than pointers, since the list may move its elements as it grows.
    QHash<qlonglong, qsizetype> index;
    while (q.next()) {
        index.insert(q.value(0).toLongLong(), r.tests.size());
        r.tests.append({q.value(1).toString(), time(q.value(3)), time(q.value(4)), TestVerdictNamed(q.value(2).toString()),
                        q.value(5).toString(), {}});
    }
    QSqlQuery mOwn(m_store.database());
    QSqlQuery *mKept = exec(mOwn, QStringLiteral("SELECT test_id, labels, low, high, measured, unit, verdict, line, limit_kind, nominal, digits,"
                                " uncertainty, no_uncertainty, tur, conforms, budget, reading_reference FROM measurements"
                             " WHERE run_id = ? ORDER BY test_id, ordinal"),
              {r.runId});
    if (!mKept)
        return false;
    QSqlQuery &m = *mKept;
    while (m.next()) {
        // A measurement whose test is not among those just read is skipped. The others arrive
        // sorted by test and ordinal, so appending keeps each test's rows in order.
        const auto at = index.constFind(m.value(0).toLongLong());
        if (at == index.constEnd())
            continue;
        RecordMeasurement row;
        row.labels = labelsOf(m.value(1));
        row.kind = LimitKindNamed(m.value(8).toString());
        row.low = number(m.value(2));
        row.high = number(m.value(3));
        row.nominal = number(m.value(9));
        row.measured = number(m.value(4));
        row.unit = m.value(5).toString();
        // toInt() would turn NULL into 0 digits, which could not be told from a stored 0.
        row.digits = m.value(10).isNull() ? RecordMeasurement::kDefaultDigits : m.value(10).toInt();
        row.verdict = RowVerdictNamed(m.value(6).toString());
        row.line = m.value(7).toString();
        readUncertainty(row, m);
        r.tests[*at].measurements.append(row);
    }
    return true;
}

// The standards come from run_standards by run id, not from the register in reference_standards,
// so the record shows the calibration data stored with the run.
bool ResultReader::readCalibration(RunRecord &r)
{
    QSqlQuery qOwn(m_store.database());
    QSqlQuery *qKept = exec(qOwn, QStringLiteral("SELECT customer_name, customer_address, date_received, condition_received,"
                                " ambient_temperature, relative_humidity FROM runs WHERE run_id = ?"),
              {r.runId});
    if (!qKept)
        return false;
    QSqlQuery &q = *qKept;
    // A missing row is no failure here: readRun has already run and reported it.
    if (q.next()) {
        CalibrationDetails &d = r.details;
        d.customerName = q.value(0).toString();
        d.customerAddress = q.value(1).toString();
        d.received = QDate::fromString(q.value(2).toString(), Qt::ISODate);
        d.condition = q.value(3).toString();
        d.temperature = number(q.value(4));
        d.humidity = number(q.value(5));
    }
    QSqlQuery sOwn(m_store.database());
    QSqlQuery *sKept = exec(sOwn, QStringLiteral("SELECT role, make_model, serial, certificate_number, calibrating_lab, calibration_date,"
                                " due_date, registered%1 FROM run_standards WHERE run_id = ? ORDER BY ordinal")
                     .arg(StandardAccuracy::columnList()),
              {r.runId});
    if (!sKept)
        return false;
    QSqlQuery &s = *sKept;
    while (s.next()) {
        // A NULL or unreadable date becomes an invalid QDate. The empty accuracy at the end is
        // filled by the loop below.
        r.standards.append({s.value(0).toString(), s.value(1).toString(), s.value(2).toString(), s.value(3).toString(),
                            s.value(4).toString(), QDate::fromString(s.value(5).toString(), Qt::ISODate),
                            QDate::fromString(s.value(6).toString(), Qt::ISODate), s.value(7).toInt() != 0, {}});
        // Eight named columns, 0 to 7, come before the accuracies. From 8 on, the order of
        // fields() must match that of columnList().
        int column = 8;
        for (const StandardAccuracy::Field &field : StandardAccuracy::fields())
            r.standards.last().accuracy.*field.value = number(s.value(column++));
    }
    return true;
}

std::optional<RunRecord> ResultReader::record(const QString &runId)
{
    if (!opened())
        return std::nullopt;
    // The id is set first because each of the readers binds r.runId. The chain stops at the first
    // that fails, and a partly filled record is not returned.
    RunRecord r;
    r.runId = runId;
    if (!readRun(r) || !readInstruments(r) || !readCalibration(r) || !readTests(r))
        return std::nullopt;
    return r;
}

std::optional<RunRecord> ResultReader::lastRecordOfSerial(const QString &serial)
{
    if (!opened())
        return std::nullopt;
    QSqlQuery qOwn(m_store.database());
    // Same order as historyOfSerial, so this is the run that heads its list. The run_id settles
    // runs with equal start times, so that the same one is picked on each call.
    QSqlQuery *qKept = exec(qOwn, QStringLiteral("SELECT run_id FROM runs WHERE scope_serial = ? ORDER BY start_time DESC, run_id LIMIT 1"),
              {serial});
    if (!qKept)
        return std::nullopt;
    QSqlQuery &q = *qKept;
    // Unlike in historyOfSerial, a serial without runs is a failure here, with a message of its
    // own.
    if (!q.next()) {
        m_error = QStringLiteral("no run of the serial %1 in the results database").arg(serial);
        return std::nullopt;
    }
    // The id is copied out before finish(), which gives up the row. Finishing releases the select,
    // of which only one row was fetched, before record() runs its own statements.
    const QString runId = q.value(0).toString();
    q.finish();
    return record(runId);
}

std::optional<QList<TrendPoint>> ResultReader::trend(const QString &serial, const QString &testName,
                                                     const QStringList &labels, bool asFound)
{
    if (!opened())
        return std::nullopt;
    QSqlQuery own(m_store.database());
    // The %1 takes one of two fixed conditions; the caller's values are bound. In SQL, NULL <> 'as
    // found' is not true, so without the IS NULL part the tests with no phase would drop out of
    // the trend.
    QSqlQuery *kept = exec(own,
              QStringLiteral("SELECT r.start_time, m.measured, m.low, m.high FROM runs r"
                             " JOIN tests t ON t.run_id = r.run_id JOIN measurements m ON m.test_id = t.test_id"
                             " WHERE r.scope_serial = ? AND t.name = ? AND m.labels = ? AND %1"
                             " ORDER BY r.start_time, m.ordinal")
                  .arg(asFound ? QLatin1String("t.phase = 'as found'")
                               : QLatin1String("(t.phase IS NULL OR t.phase <> 'as found')")),
              {serial, testName, labelsText(labels)});
    if (!kept)
        return std::nullopt;
    QSqlQuery &q = *kept;
    QList<TrendPoint> points;
    // A row stored without a reading still gives a point, with measured unset, so a caller must
    // check each value before using it.
    while (q.next())
        points.append({time(q.value(0)), number(q.value(1)), number(q.value(2)), number(q.value(3))});
    return points;
}
