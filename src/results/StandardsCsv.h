#pragma once

#include "station/RunRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The register of reference standards as CSV (UTF-8, comma-separated, fields with a comma or a quote in
// double quotes): a head line naming the columns, then one standard a line. Dates are YYYY-MM-DD.
class StandardsCsv
{
public:
    // The largest file taken; a lab's register is a few hundred lines.
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    // role, make_model, serial, calibration_date, due_date, certificate_number, calibrating_laboratory
    static QStringList columns();
    static QByteArray write(const QList<RecordStandard> &standards);
    // Every line or none: a bad line is named in error ("line 4: the due date "31.12.2026" is no date
    // (YYYY-MM-DD)"), and nothing is returned.
    static std::optional<QList<RecordStandard>> read(const QByteArray &csv, QString *error);
    // A date as the register takes it: empty, or a real YYYY-MM-DD date; false for anything else.
    static bool readDate(const QString &text, QDate *date);

private:
    static std::optional<QStringList> fields(const QString &line);
    static QString problem(const RecordStandard &standard);
};
