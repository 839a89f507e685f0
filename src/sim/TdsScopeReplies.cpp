/*
 * Turns the settings and readings of the oscilloscope into reply text, and argument text back into
 * values. Replies are built up from keywords, whose spelling depends on m_verbose, and from
 * headers, which m_header can leave out altogether. The argument readers report whether the text
 * was accepted, and a caller has to check that before using the result.
 */
#include "sim/TdsScope.h"

#include "sim/TdsScopeTables.h"

#include <algorithm>
#include <cmath>

// How the simulated oscilloscope words its replies and reads its arguments.

using namespace TdsTables;

// ---------------------------------------------------------------------------------------------
// Replies

QByteArray TdsScope::form(const QByteArray &keyword) const
{
    return m_verbose ? keyword.toUpper() : TekCommandParser::shortForm(keyword);
}

QByteArray TdsScope::formPath(const QByteArray &path) const
{
    QByteArrayList parts = path.split(':');
    for (QByteArray &part : parts)
        part = form(part);
    return parts.join(':');
}

QByteArray TdsScope::withHeader(const QByteArray &path, const QByteArray &value) const
{
    if (!m_header)
        return value;
    return ':' + formPath(path) + ' ' + value;
}

QByteArray TdsScope::compound(const QByteArray &path,
                              const QList<QPair<QByteArray, QByteArray>> &items) const
{
    QByteArrayList parts;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!m_header) {
            parts.append(items.at(i).second);
            continue;
        }
        // Only the first item carries the full path and its leading colon; the later ones are
        // relative to that branch, as in :MEASU:IMM:TYP FREQ;UNI "Hz".
        QByteArray part = formPath(items.at(i).first) + ' ' + items.at(i).second;
        if (i == 0)
            part = ':' + formPath(path) + ':' + part;
        parts.append(part);
    }
    return parts.join(';');
}

QByteArray TdsScope::nr3(double value)
{
    if (value >= TdsWaveform::kNotMeasurable)
        return "9.9E37";
    if (value == 0.0)
        return "0.0E0";
    const QByteArray text = QByteArray::number(value, 'E', 5);
    const qsizetype e = text.indexOf('E');
    QByteArray mantissa = text.left(e);
    // One digit stays after the point, and toInt drops the plus sign and leading zeros of the
    // exponent: 0.0025 goes from 2.50000E-03 to 2.5E-3, and 1000 becomes 1.0E3.
    while (mantissa.endsWith('0') && !mantissa.endsWith(".0"))
        mantissa.chop(1);
    return mantissa + 'E' + QByteArray::number(text.mid(e + 1).toInt());
}

QByteArray TdsScope::nr1(int value)
{
    return QByteArray::number(value);
}

// The inverse of waveformArgument: channel indices have to lie below kMath1 and math ones below
// kRef1.
QByteArray TdsScope::waveformName(int index) const
{
    if (index < kMath1)
        return "CH" + QByteArray::number(index + 1);
    if (index < kRef1)
        return "MATH" + QByteArray::number(index - kMath1 + 1);
    return "REF" + QByteArray::number(index - kRef1 + 1);
}

QByteArray TdsScope::measurementReply(const QByteArray &path, const MeasurementSetup &setup) const
{
    QList<QPair<QByteArray, QByteArray>> items;
    // The path is compared as spelled, so the immediate measurement is recognised only in this
    // mixed-case form.
    if (path != "MEASUrement:IMMed")
        items.emplaceBack("STATE", setup.state ? "1" : "0");
    items.emplaceBack("TYPe", form(kMeasurementTypes.at(setup.type)));
    items.emplaceBack("UNIts", unitOf(setup.type));
    items.emplaceBack("SOUrce1", waveformName(setup.source1));
    items.emplaceBack("SOUrce2", waveformName(setup.source2));
    // EDGE1 and EDGE2 have to come after this item: without a leading colon they belong to the
    // DELay branch it opens.
    items.emplaceBack("DELay:DIRection", form(kDirections.at(setup.backwards ? 1 : 0)));
    items.emplaceBack("EDGE1", form(kSlopes.at(setup.edge1Falling ? 1 : 0)));
    items.emplaceBack("EDGE2", form(kSlopes.at(setup.edge2Falling ? 1 : 0)));
    return compound(path, items);
}

// ---------------------------------------------------------------------------------------------
// Arguments

bool TdsScope::number(const QByteArray &argument, double *value)
{
    bool ok = false;
    *value = argument.trimmed().toDouble(&ok);
    return ok && std::isfinite(*value);
}

bool TdsScope::onOff(const QByteArray &argument, bool *value)
{
    if (TekCommandParser::matches(argument, "ON")) {
        *value = true;
        return true;
    }
    if (TekCommandParser::matches(argument, "OFF")) {
        *value = false;
        return true;
    }
    // A number is rounded before the test, so 0.4 is off while 0.5 and -1 are on.
    double n = 0;
    if (!number(argument, &n))
        return false;
    *value = std::lround(n) != 0;
    return true;
}

// The result is the position in the list, so reordering a table changes what is returned; -1 means
// no match.
int TdsScope::choice(const QByteArray &argument, const QList<QByteArray> &keywords)
{
    for (qsizetype i = 0; i < keywords.size(); ++i) {
        if (TekCommandParser::matches(argument, keywords.at(i)))
            return static_cast<int>(i);
    }
    return -1;
}

bool TdsScope::waveformArgument(const QByteArray &argument, int *index) const
{
    const QByteArray upper = argument.trimmed().toUpper();
    struct Family
    {
        const char *prefix;
        int first;
        int count;
    };
    const Family families[] = {{"CH", 0, channelCount()}, {"MATH", kMath1, 3}, {"REF", kRef1, 4}};
    for (const Family &family : families) {
        const QByteArray prefix(family.prefix);
        // Exactly one character may follow the prefix, so CH10 is refused while ref3 gives kRef1 +
        // 2.
        if (!upper.startsWith(prefix) || upper.size() != prefix.size() + 1)
            continue;
        const int n = upper.at(prefix.size()) - '0';
        if (n < 1 || n > family.count)
            return false;
        *index = family.first + n - 1;
        return true;
    }
    return false;
}

bool TdsScope::channelIndex(const Command &command, int level, int *channel) const
{
    // A missing suffix comes back as 0 and fails the range check; suffix 3 gives channel 2.
    const int n = command.suffix(level);
    if (n < 1 || n > channelCount())
        return false;
    *channel = n - 1;
    return true;
}
