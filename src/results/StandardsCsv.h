#pragma once

#include "station/RunRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The register of reference standards as CSV (UTF-8, comma-separated, fields with a comma or a quote in
// double quotes): a head line naming the columns, then one standard a line. Dates are YYYY-MM-DD; an
// accuracy is a plain number of 0 or more in the column's unit, empty where the lab entered none.
class StandardsCsv
{
public:
    // The largest file taken; a lab's register is a few hundred lines.
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    // role, make_model, serial, calibration_date, due_date, certificate_number, calibrating_laboratory,
    // dc_percent, dc_floor_volts, frequency_ppm, amplitude_percent, flatness_percent. A file with only
    // the first seven (written before the accuracies were kept) is read too, its accuracies not entered.
    static QStringList columns();
    static QByteArray write(const QList<RecordStandard> &standards);
    // One standard's fields in the columns' order, as the file holds them (before quoting).
    static QStringList cells(const RecordStandard &standard);
    // Every line or none: a bad line is named in error ("line 4: the due date "31.12.2026" is no date
    // (YYYY-MM-DD)"), and nothing is returned.
    static std::optional<QList<RecordStandard>> read(const QByteArray &csv, QString *error);
    // A date as the register takes it: empty, or a real YYYY-MM-DD date; false for anything else.
    static bool readDate(const QString &text, QDate *date);
    // An accuracy as the register takes it: empty (not entered), or a finite number of 0 or more.
    static bool readAccuracy(const QString &text, std::optional<double> *value);
    // An accuracy as the file writes it: the shortest text that reads back as the same number.
    static QString accuracyText(double value);

private:
    static std::optional<QStringList> fields(const QString &line);
    static QString problem(const RecordStandard &standard);
};
