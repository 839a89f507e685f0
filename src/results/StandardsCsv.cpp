/*
 * Converts a list of reference standards to CSV bytes and back, with one table of columns driving
 * both directions. Writing takes each standard through cells(), then quotes and joins the fields.
 * Reading checks the encoding and the head line first, since the head decides how many fields each
 * later line must have, then splits, converts and checks one line at a time. The first failure
 * ends the reading with a numbered message, so a caller gets the whole list or nothing.
 */
#include "results/StandardsCsv.h"

#include <QLocale>
#include <QSet>
#include <QStringDecoder>

#include <cmath>

namespace {

// The columns in order and the field of the standard each holds: a text, a date or an accuracy.
struct Column
{
    // Each row of the table sets exactly one of the three member pointers. cells() tests for text
    // and date and then uses accuracy untested, so a row with none set would go through a null
    // member pointer.
    const char *name;
    QString RecordStandard::*text = nullptr;
    QDate RecordStandard::*date = nullptr;
    std::optional<double> StandardAccuracy::*accuracy = nullptr;
    const char *spoken = nullptr;   // an accuracy's name in a message
};

// The order here is the file format: columns(), cells() and read() all go by it. The first seven
// rows must keep their names and places, or the shorter head line is no longer recognised.
const Column kColumns[] = {
    {"role", &RecordStandard::role},
    {"make_model", &RecordStandard::makeModel},
    {"serial", &RecordStandard::serial},
    {"calibration_date", nullptr, &RecordStandard::calibrated},
    {"due_date", nullptr, &RecordStandard::due},
    {"certificate_number", &RecordStandard::certificate},
    {"calibrating_laboratory", &RecordStandard::calibratingLab},
    {"dc_percent", nullptr, nullptr, &StandardAccuracy::dcPercent, "DC percent"},
    {"dc_floor_volts", nullptr, nullptr, &StandardAccuracy::dcFloor, "DC floor in volts"},
    {"frequency_ppm", nullptr, nullptr, &StandardAccuracy::frequencyPpm, "frequency in ppm"},
    {"amplitude_percent", nullptr, nullptr, &StandardAccuracy::amplitudePercent, "amplitude percent"},
    {"flatness_percent", nullptr, nullptr, &StandardAccuracy::flatnessPercent, "flatness percent"},
};

// Files exported before the register kept accuracies have these first columns only; labs keep them.
constexpr qsizetype kFirstColumns = 7;

QString quoted(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return text;
    // Inner quotes are doubled before the outer pair is added, so 5" probe, long becomes "5""
    // probe, long".
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString spokenName(const Column &column)
{
    // Without a name of its own a column is spoken from its key: due_date becomes "due date".
    return column.spoken ? QLatin1String(column.spoken)
                         : QString::fromLatin1(column.name).replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace

QStringList StandardsCsv::columns()
{
    QStringList names;
    for (const Column &column : kColumns)
        names.append(QLatin1String(column.name));
    return names;
}

// A null date and an accuracy not entered both become an empty field, which readDate() and
// readAccuracy() take back as not entered.
QStringList StandardsCsv::cells(const RecordStandard &s)
{
    QStringList cells;
    for (const Column &column : kColumns) {
        if (column.text)
            cells.append(s.*column.text);
        else if (column.date)
            cells.append((s.*column.date).toString(Qt::ISODate));
        else if (const std::optional<double> &value = s.accuracy.*column.accuracy)
            cells.append(accuracyText(*value));
        else
            cells.append(QString());
    }
    return cells;
}

QByteArray StandardsCsv::write(const QList<RecordStandard> &standards)
{
    QStringList lines{columns().join(QLatin1Char(','))};
    for (const RecordStandard &s : standards) {
        QStringList line;
        for (const QString &cell : cells(s))
            line.append(quoted(cell));
        lines.append(line.join(QLatin1Char(',')));
    }
    // Every line ends in CR LF, the last one too. read() splits at LF alone: its trimming drops
    // the CR, and the empty piece after the last line is skipped.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

bool StandardsCsv::readDate(const QString &text, QDate *date)
{
    *date = QDate();
    if (text.isEmpty())
        return true;
    // Only the one spelling: 03/04/2026 means different days in different labs.
    if (text.size() != 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return false;
    *date = QDate::fromString(text, Qt::ISODate);
    // The shape alone is not enough: 2026-02-30 passes the tests above but is no day of the
    // calendar, so the date stays null and the answer is false.
    return date->isValid();
}

bool StandardsCsv::readAccuracy(const QString &text, std::optional<double> *value)
{
    return StandardAccuracy::read(text, value);
}

QString StandardsCsv::accuracyText(double value)
{
    // The shortest text that reads back as the same number, as a lab writes it: 0.000005, not 5e-06
    // (exponent form only for what no dozen decimals hold).
    const QString shortest = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!shortest.contains(QLatin1Char('e')))
        return shortest;
    // For 0.000005 the first form is 5e-06 and this one has 8 characters, so it is taken. The
    // bound of 14 is "0." and twelve decimals: 5e-13 would need 15 and keeps its exponent.
    const QString plain = QString::number(value, 'f', QLocale::FloatingPointShortest);
    return plain.size() <= 14 ? plain : shortest;
}

std::optional<QStringList> StandardsCsv::fields(const QString &line)
{
    QStringList cells{QString()};
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // This test must come before the next one, which would take the first of two doubled
        // quotes as the closing one. With a,"b ""c"", d" the fields are a and b "c", d.
        if (inQuotes && c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
            cells.last() += c;
            // Steps over the second quote of the pair.
            ++i;
        } else if (c == QLatin1Char('"') && (inQuotes || cells.last().isEmpty())) {
            // A quote opens a quoted part only while the field is still empty; later in an
            // unquoted field it is an ordinary character, so 5" probe is read as it stands.
            inQuotes = !inQuotes;
        } else if (c == QLatin1Char(',') && !inQuotes) {
            cells.append(QString());
        } else {
            cells.last() += c;
        }
    }
    if (inQuotes)
        return std::nullopt;
    // Trimming follows the unquoting, so blanks at the ends of a quoted field go as well.
    for (QString &cell : cells)
        cell = cell.trimmed();
    return cells;
}

QString StandardsCsv::problem(const RecordStandard &s)
{
    if (s.makeModel.isEmpty())
        return QStringLiteral("the make and model is empty");
    if (s.serial.isEmpty())
        return QStringLiteral("the serial is empty");
    // Compared only when both dates are given; a due date equal to the calibration date is
    // accepted.
    if (s.calibrated.isValid() && s.due.isValid() && s.due < s.calibrated)
        return QStringLiteral("the due date is before the calibration date");
    return {};
}

std::optional<QList<RecordStandard>> StandardsCsv::read(const QByteArray &csv, QString *error)
{
    // The line is counted from 1, as an editor shows it, while the loop below counts from 0 and
    // passes n + 1. error is written without a test and must not be null.
    const auto fail = [error](qsizetype line, const QString &why) {
        *error = QStringLiteral("line %1: %2").arg(line).arg(why);
        return std::nullopt;
    };
    // Stateless makes a character cut off at the end of the data an error instead of a remainder
    // kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(csv);
    if (decoder.hasError())
        return fail(1, QStringLiteral("the file is not UTF-8 text"));
    // A byte order mark left in place would become part of the first column's name, and the head
    // line would not match.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QStringList all = columns();
    const std::optional<QStringList> head = lines.isEmpty() ? std::nullopt : fields(lines[0].trimmed());
    qsizetype count = 0;
    if (head && *head == all)
        count = all.size();
    else if (head && *head == all.first(kFirstColumns))
        count = kFirstColumns;
    else
        return fail(1, QStringLiteral("the head line must be \"%1\"").arg(all.join(QLatin1Char(','))));
    QList<RecordStandard> standards;
    QSet<QString> seen;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        // A blank line is skipped but still counted, so the numbers in messages match the file.
        const QString line = lines[n].trimmed();
        if (line.isEmpty())
            continue;
        const std::optional<QStringList> cells = fields(line);
        if (!cells)
            return fail(n + 1, QStringLiteral("a quote is not closed"));
        // Besides catching a missing or extra comma, this keeps the index into kColumns below
        // within the table.
        if (cells->size() != count)
            return fail(n + 1, QStringLiteral("%1 fields where %2 are expected").arg(cells->size()).arg(count));
        RecordStandard s;
        s.registered = true;
        // A short file's lines end before the accuracy columns, which leaves those values unset. A
        // date that reads well falls through to the accuracy test, where its column has no pointer
        // and nothing happens.
        for (qsizetype c = 0; c < cells->size(); ++c) {
            const Column &column = kColumns[c];
            if (column.text)
                s.*column.text = (*cells)[c];
            else if (column.date && !readDate((*cells)[c], &(s.*column.date)))
                return fail(
                    n + 1,
                    QStringLiteral("the %1 \"%2\" is no date (YYYY-MM-DD)").arg(spokenName(column), (*cells)[c]));
            else if (column.accuracy && !readAccuracy((*cells)[c], &(s.accuracy.*column.accuracy)))
                return fail(n + 1,
                            QStringLiteral("the %1 \"%2\" is no accuracy (a number, 0 or more)")
                                .arg(spokenName(column), (*cells)[c]));
        }
        if (const QString why = problem(s); !why.isEmpty())
            return fail(n + 1, why);
        // The null character keeps the two parts apart: without it AB with serial 1 and A with
        // serial B1 would give the same key.
        const QString key = s.makeModel + QChar(0) + s.serial;
        if (seen.contains(key))
            return fail(n + 1, QStringLiteral("%1 %2 is listed twice").arg(s.makeModel, s.serial));
        seen.insert(key);
        standards.append(s);
    }
    return standards;
}
