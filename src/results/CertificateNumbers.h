#pragma once

#include <QDate>
#include <QHash>
#include <QString>

#include <optional>

class ResultStore;

// A certificate as the results database keeps it: its number, the day it was first issued and the
// SHA-256 of the stored record it was made of.
struct IssuedCertificate
{
    QString number;
    QDate issued;
    QString sha256;
    bool copy = false;   // the certificate was printed whole before: this print is a copy
};

// The certificates' numbers: PREFIX-YEAR-NNNNNN, NNNNNN from a key the database hands out once only
// (a PostgreSQL sequence, SQLite's AUTOINCREMENT), so benches sharing a server never print one number
// twice, and a number once handed out is never handed out again. One run has one number: asked again,
// it is the same; once a print of it was whole, as a copy.
class CertificateNumbers
{
public:
    explicit CertificateNumbers(ResultStore &store);

    // The run must be stored. Nothing (see error()) when the database could not give a number.
    std::optional<IssuedCertificate> issue(const QString &runId, const QString &prefix, const QString &sha256,
                                           const QDate &today);
    // The run's certificate, none when it has none; nothing when the database could not be read.
    std::optional<std::optional<IssuedCertificate>> of(const QString &runId);
    // The certificates of every run of the serial, by run id, in one statement; nothing when the
    // database could not be read.
    std::optional<QHash<QString, IssuedCertificate>> ofSerial(const QString &serial);
    // The run's certificate was printed whole: prints after this are copies, and the day is its day of
    // issue; printedAt is the moment it was printed. False (see error()) when the database did not take it.
    bool markPrinted(const QString &runId, const QDate &today, const QDateTime &printedAt);
    QString error() const { return m_error; }

    static QString numberText(const QString &prefix, int year, qlonglong key);

private:
    bool fail(const QString &what);
    std::optional<IssuedCertificate> assign(const QString &runId, const QString &prefix, const QString &sha256,
                                            const QDate &today);

    ResultStore &m_store;
    QString m_error;
};
