/*
 * Gives stored runs their certificate numbers and reads them back through the shared ResultStore.
 * issue() first asks of() for a number the run already has, and only without one lets assign()
 * insert a row and number it from the row's key. Once markPrinted() has recorded a whole print,
 * of() and ofSerial() report the certificate as a copy. On failure the store's message is kept in
 * m_error and the caller gets false or an empty optional.
 */
#include "results/CertificateNumbers.h"

#include "results/ResultStore.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The digits of a number's last part: a lab issues far fewer than a million certificates.
constexpr int kNumberDigits = 6;

} // namespace

CertificateNumbers::CertificateNumbers(ResultStore &store)
    : m_store(store)
{
}

// Returns false so that a bool method can record the error and return in one statement.
bool CertificateNumbers::fail(const QString &what)
{
    m_error = what;
    return false;
}

// With prefix "LAB", year 2024 and key 57 this gives "LAB-2024-000057", without a prefix
// "2024-000057". Six digits are a minimum width: key 1234567 is written whole, not cut.
QString CertificateNumbers::numberText(const QString &prefix, int year, qlonglong key)
{
    const QString rest = QStringLiteral("%1-%2").arg(year).arg(key, kNumberDigits, 10, QLatin1Char('0'));
    return prefix.isEmpty() ? rest : prefix + QLatin1Char('-') + rest;
}

// The outer optional is empty when the database failed, the inner one when the run has no number.
// Callers must test the outer one first, or a failure would pass for a run without a certificate.
std::optional<std::optional<IssuedCertificate>> CertificateNumbers::of(const QString &runId)
{
    if (!m_store.open()) {
        fail(m_store.error());
        return std::nullopt;
    }
    QSqlQuery q(m_store.database());
    q.setForwardOnly(true);
    if (!m_store.prepare(q, QStringLiteral("SELECT number, issued, record_sha256, printed FROM certificates"
                                           " WHERE run_id = ? AND number IS NOT NULL"))) {
        fail(m_store.error());
        return std::nullopt;
    }
    q.addBindValue(runId);
    if (!m_store.exec(q)) {
        fail(m_store.error());
        return std::nullopt;
    }
    if (!q.next())
        return std::optional<IssuedCertificate>();
    // A print time in the row, whatever its value, makes this a copy.
    return std::optional<IssuedCertificate>(IssuedCertificate{q.value(0).toString(),
                                                              QDate::fromString(q.value(1).toString(), Qt::ISODate),
                                                              q.value(2).toString(), !q.value(3).isNull()});
}

// Goes through the runs table, since the serial is looked up there. Runs without a number are
// absent from the hash, so an empty hash means no certificates, not a failure.
std::optional<QHash<QString, IssuedCertificate>> CertificateNumbers::ofSerial(const QString &serial)
{
    if (!m_store.open()) {
        fail(m_store.error());
        return std::nullopt;
    }
    QSqlQuery own(m_store.database());
    own.setForwardOnly(true);
    QSqlQuery *kept = m_store.execKept(own, QStringLiteral("SELECT c.run_id, c.number, c.issued, c.record_sha256, c.printed"
                                                           " FROM certificates c JOIN runs r ON r.run_id = c.run_id"
                                                           " WHERE r.scope_serial = ? AND c.number IS NOT NULL"),
                                       {serial});
    if (!kept) {
        fail(m_store.error());
        return std::nullopt;
    }
    // The rows are read through the pointer execKept() returned, not through own directly.
    QSqlQuery &q = *kept;
    QHash<QString, IssuedCertificate> certificates;
    while (q.next())
        certificates.insert(q.value(0).toString(),
                            IssuedCertificate{q.value(1).toString(), QDate::fromString(q.value(2).toString(), Qt::ISODate),
                                              q.value(3).toString(), !q.value(4).isNull()});
    return certificates;
}

// Only the first whole print counts: a later call matches no row, leaves the first print time and
// day of issue, and still returns true. The number itself is not rewritten, so one assigned in
// December and printed in January keeps the old year.
bool CertificateNumbers::markPrinted(const QString &runId, const QDate &today, const QDateTime &printedAt)
{
    if (!m_store.open())
        return fail(m_store.error());
    QSqlQuery q(m_store.database());
    if (!m_store.prepare(q, QStringLiteral("UPDATE certificates SET printed = ?, issued = ? WHERE run_id = ? AND printed IS NULL")))
        return fail(m_store.error());
    q.addBindValue(printedAt.toUTC().toString(Qt::ISODateWithMs));
    q.addBindValue(today.toString(Qt::ISODate));
    q.addBindValue(runId);
    return m_store.exec(q) || fail(m_store.error());
}

std::optional<IssuedCertificate> CertificateNumbers::issue(const QString &runId, const QString &prefix,
                                                           const QString &sha256, const QDate &today)
{
    // Two programs issuing one run's certificate at once: the second finds the first's number.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto known = of(runId);
        if (!known)
            return std::nullopt;
        if (*known)
            return *known;
        if (auto issued = assign(runId, prefix, sha256, today))
            return issued;
        // The insert may have failed because another program got in first, so of() looks once
        // more. With the store unreachable a second try is pointless.
        if (!m_store.unreachable() && attempt == 0)
            continue;
        return std::nullopt;
    }
    return std::nullopt;
}

// The number contains the row's key, which exists only after the insert. So the row goes in
// without a number and gets it by an update, both in one transaction.
std::optional<IssuedCertificate> CertificateNumbers::assign(const QString &runId, const QString &prefix,
                                                            const QString &sha256, const QDate &today)
{
    if (!m_store.beginWriting()) {
        fail(m_store.error());
        return std::nullopt;
    }
    QSqlQuery insert(m_store.database());
    bool ok = m_store.prepare(insert, QStringLiteral("INSERT INTO certificates (run_id, issued, record_sha256)"
                                                     " VALUES (?, ?, ?) RETURNING certificate_id"));
    insert.addBindValue(runId);
    insert.addBindValue(today.toString(Qt::ISODate));
    insert.addBindValue(sha256);
    // From here ok carries the first failure along: the later database steps are skipped, and
    // endTransaction() learns of it.
    ok = ok && m_store.exec(insert) && (insert.next() || m_store.fail(QStringLiteral("no certificate key came back")));
    const QString number = ok ? numberText(prefix, today.year(), insert.value(0).toLongLong()) : QString();
    const qlonglong key = ok ? insert.value(0).toLongLong() : 0;
    // The key has been read by now; finishing gives up the insert's result before the next
    // statement and the end of the transaction.
    insert.finish();
    QSqlQuery name(m_store.database());
    ok = ok && m_store.prepare(name, QStringLiteral("UPDATE certificates SET number = ? WHERE certificate_id = ?"));
    name.addBindValue(number);
    name.addBindValue(key);
    ok = ok && m_store.exec(name);
    // The number is handed out only once the transaction has ended well.
    if (m_store.endTransaction(ok))
        return IssuedCertificate{number, today, sha256, false};
    fail(m_store.error());
    return std::nullopt;
}
