/*
 * Keeps two tables of the results database: reference_standards, the register itself, and
 * station_standards, the serial a station chose for a make and model. Reading opens the store,
 * runs one forward-only select and returns a list or a hash. Writing goes through beginWriting, a
 * chain of delete and insert statements tied together by one bool, and endTransaction, which is
 * handed that bool. replace, merge and update differ only in what they pass to write. A store
 * failure is copied to m_error and reported as nullopt or false; a later success does not clear
 * it, so error() means something only after a failure.
 */
#include "results/ReferenceRegister.h"

#include "results/ResultStore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <array>
#include <algorithm>
#include <cmath>

namespace {

// The accuracy columns follow the calibration's, in the order of the accuracy's fields.
const auto &kAccuracyColumns = StandardAccuracy::fields();

// Not entered is NULL, never a number standing for none; nor is a value that is no number.
QVariant numberValue(const std::optional<double> &value)
{
    return value && std::isfinite(*value) ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
}

// Reads the accuracies from the column first onwards, one per entry of fields(), so the select
// must end with columnList().
StandardAccuracy accuracyOf(const QSqlQuery &q, int first)
{
    StandardAccuracy accuracy;
    for (int i = 0; i < static_cast<int>(kAccuracyColumns.size()); ++i) {
        const QVariant value = q.value(first + i);
        bool ok = false;
        const double number = value.toDouble(&ok);
        // A NULL can convert to 0 with ok set. Without the null test, an accuracy nobody entered
        // would read as a perfect 0.
        if (!value.isNull() && ok)
            accuracy.*kAccuracyColumns[i].value = number;
    }
    return accuracy;
}

// Dates are stored as ISO text such as 2025-03-31, and an invalid date as NULL. dateOf reverses
// this: a NULL reads as an empty string, which parses to an invalid date again.
QVariant dateValue(const QDate &date)
{
    return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant(QMetaType(QMetaType::QString));
}

QDate dateOf(const QVariant &value)
{
    return QDate::fromString(value.toString(), Qt::ISODate);
}

} // namespace

ReferenceRegister::ReferenceRegister(ResultStore &store)
    : m_store(store)
{
}

// Returns false in every case, so a caller can write "step || fail(text)" and get the result and
// the kept error in one expression.
bool ReferenceRegister::fail(const QString &what)
{
    m_error = what;
    return false;
}

bool ReferenceRegister::beginWriting()
{
    return (m_store.open() && m_store.beginWriting()) || fail(m_store.error());
}

std::optional<QList<RecordStandard>> ReferenceRegister::standards()
{
    if (!m_store.open()) {
        fail(m_store.error());
        return std::nullopt;
    }
    QSqlQuery q(m_store.database());
    q.setForwardOnly(true);
    // The %1 stands directly after due_date, so columnList() has to bring its own leading comma.
    // Columns 0 to 6 are the named ones and the accuracies start at 7; the indexes below depend on
    // that.
    if (!m_store.execBound(q, QStringLiteral("SELECT role, make_model, serial, certificate_number, calibrating_lab,"
                                             " calibration_date, due_date%1 FROM reference_standards"
                                             " ORDER BY make_model, serial")
                                  .arg(StandardAccuracy::columnList()),
                           {})) {
        fail(m_store.error());
        return std::nullopt;
    }
    QList<RecordStandard> list;
    while (q.next())
        list.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString(), dateOf(q.value(5)), dateOf(q.value(6)), true, accuracyOf(q, 7)});
    return list;
}

// An empty list leaves the register empty, since the clearing happens whatever follows.
bool ReferenceRegister::replace(const QList<RecordStandard> &standards)
{
    return write(standards, true);
}

bool ReferenceRegister::merge(const QList<RecordStandard> &standards)
{
    return write(standards, false);
}

// Identity is make and model plus serial, so a corrected serial counts as one removal and one
// addition. With before A/1, B/2 and after A/1, B/3, removed holds B/2, and write then stores A/1
// and B/3. An entry C/4 in neither list is not touched.
bool ReferenceRegister::update(const QList<RecordStandard> &before, const QList<RecordStandard> &after)
{
    QList<RecordStandard> removed;
    for (const RecordStandard &old : before) {
        const bool kept = std::any_of(after.begin(), after.end(), [&old](const RecordStandard &s) {
            return s.makeModel == old.makeModel && s.serial == old.serial;
        });
        if (!kept)
            removed.append(old);
    }
    return write(after, false, removed);
}

bool ReferenceRegister::write(const QList<RecordStandard> &standards, bool clearFirst, const QList<RecordStandard> &removed)
{
    if (!beginWriting())
        return false;
    QSqlQuery remove(m_store.database());
    QSqlQuery insert(m_store.database());
    // The && chain stops at the first failure, and the loops below test ok before each round, so
    // no statement runs after one that failed.
    bool ok = (!clearFirst || m_store.run(QStringLiteral("DELETE FROM reference_standards")))
              && m_store.prepare(remove, QStringLiteral("DELETE FROM reference_standards WHERE make_model = ? AND serial = ?"))
              && m_store.prepare(insert, QStringLiteral(
                     "INSERT INTO reference_standards (role, make_model, serial, certificate_number, calibrating_lab,"
                     " calibration_date, due_date%1) VALUES (?, ?, ?, ?, ?, ?, ?%2)")
                     .arg(StandardAccuracy::columnList(), QStringLiteral(", ?").repeated(kAccuracyColumns.size())));
    for (qsizetype i = 0; ok && i < removed.size(); ++i) {
        remove.addBindValue(removed[i].makeModel);
        remove.addBindValue(removed[i].serial);
        ok = m_store.exec(remove);
    }
    // Each entry is deleted by its key and then inserted, which replaces an old one. For a new one
    // the delete matches no row and still succeeds. If the list names a key twice, the later entry
    // stands.
    for (qsizetype i = 0; ok && i < standards.size(); ++i) {
        const RecordStandard &s = standards[i];
        remove.addBindValue(s.makeModel);
        remove.addBindValue(s.serial);
        // Values are bound by position: these seven in the order of the insert's named columns,
        // then the accuracies in the order of fields().
        for (const QVariant &value : {QVariant(s.role), QVariant(s.makeModel), QVariant(s.serial), QVariant(s.certificate),
                                      QVariant(s.calibratingLab), dateValue(s.calibrated), dateValue(s.due)})
            insert.addBindValue(value);
        for (const StandardAccuracy::Field &column : kAccuracyColumns)
            insert.addBindValue(numberValue(s.accuracy.*column.value));
        ok = m_store.exec(remove) && m_store.exec(insert);
    }
    // Reached after a failed statement too, because the transaction begun above has to be ended
    // either way. A return from inside the loops would leave it open.
    return m_store.endTransaction(ok) || fail(m_store.error());
}

// A station that has chosen nothing yet gets an empty hash; nullopt is kept for a failed read.
std::optional<QHash<QString, QString>> ReferenceRegister::choices(const QString &station)
{
    if (!m_store.open()) {
        fail(m_store.error());
        return std::nullopt;
    }
    QSqlQuery q(m_store.database());
    q.setForwardOnly(true);
    if (!m_store.prepare(q, QStringLiteral("SELECT make_model, serial FROM station_standards WHERE station = ?"))) {
        fail(m_store.error());
        return std::nullopt;
    }
    q.addBindValue(station);
    if (!m_store.exec(q)) {
        fail(m_store.error());
        return std::nullopt;
    }
    QHash<QString, QString> chosen;
    while (q.next())
        chosen.insert(q.value(0).toString(), q.value(1).toString());
    return chosen;
}

bool ReferenceRegister::choose(const QString &station, const QString &makeModel, const QString &serial)
{
    return choose(station, QHash<QString, QString>{{makeModel, serial}});
}

bool ReferenceRegister::choose(const QString &station, const QHash<QString, QString> &serials)
{
    if (!beginWriting())
        return false;
    QSqlQuery remove(m_store.database());
    QSqlQuery insert(m_store.database());
    bool ok = m_store.prepare(remove, QStringLiteral("DELETE FROM station_standards WHERE station = ? AND make_model = ?"))
              && m_store.prepare(insert, QStringLiteral("INSERT INTO station_standards (station, make_model, serial)"
                                                        " VALUES (?, ?, ?)"));
    // Deleting the station's row for the model before inserting keeps one choice per station and
    // model.
    for (auto choice = serials.constBegin(); ok && choice != serials.constEnd(); ++choice) {
        remove.addBindValue(station);
        remove.addBindValue(choice.key());
        insert.addBindValue(station);
        insert.addBindValue(choice.key());
        insert.addBindValue(choice.value());
        ok = m_store.exec(remove) && m_store.exec(insert);
    }
    return m_store.endTransaction(ok) || fail(m_store.error());
}
