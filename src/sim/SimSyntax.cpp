/*
 * Stateless helpers that turn raw message bytes into commands, headers and numbers. A typical path
 * strips the terminator, splits the text into commands, separates header from argument and then
 * matches the header or reads the argument. Malformed numbers come back as an empty optional,
 * leaving it to the caller to raise an error.
 */
#include "sim/SimSyntax.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace SimSyntax {

QList<QByteArray> split(const QByteArray &text, char separator)
{
    QList<QByteArray> pieces;
    QByteArray current;
    bool quoted = false;
    for (char c : text) {
        // The quotes stay in the piece. Splitting A;"b;c"; at ';' gives three pieces: A, "b;c" and
        // an empty one. After an unclosed quote no further separator counts, and empty text gives
        // one empty piece.
        if (c == '"')
            quoted = !quoted;
        if (c == separator && !quoted) {
            pieces.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    pieces.append(current);
    return pieces;
}

Command headerAndArgument(const QByteArray &text)
{
    const QByteArray trimmed = text.trimmed();
    qsizetype blank = 0;
    while (blank < trimmed.size() && trimmed.at(blank) != ' ' && trimmed.at(blank) != '\t')
        ++blank;
    return Command{trimmed.left(blank), trimmed.mid(blank).trimmed()};
}

bool matchesAbbreviation(const QByteArray &header, const QByteArray &keyword, int minimum)
{
    // A keyword shorter than the minimum must match in full. With a minimum of 3, "FRE" matches
    // "FREQUENCY" but "FR" does not.
    const qsizetype needed = std::min<qsizetype>(minimum, keyword.size());
    if (header.size() < needed || header.size() > keyword.size())
        return false;
    return keyword.left(header.size()).compare(header, Qt::CaseInsensitive) == 0;
}

bool matchesNode(const QByteArray &node, const QByteArray &pattern)
{
    // The short form is the leading run of capitals, digits and '*'. For "FREQuency" it is 4 long,
    // so "freq" and "frequency" match but "FREQU" does not.
    qsizetype shortLength = 0;
    while (shortLength < pattern.size() && (std::isupper(static_cast<unsigned char>(pattern.at(shortLength)))
                                            || std::isdigit(static_cast<unsigned char>(pattern.at(shortLength)))
                                            || pattern.at(shortLength) == '*'))
        ++shortLength;
    return node.compare(pattern.left(shortLength), Qt::CaseInsensitive) == 0
           || node.compare(pattern, Qt::CaseInsensitive) == 0;
}

// The extent of the number is scanned by hand because strtod alone would also accept forms such as
// "inf" or hexadecimal.
std::optional<double> leadingNumber(const QByteArray &text, qsizetype *used)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto digitAt = [&](qsizetype k) { return k < n && std::isdigit(static_cast<unsigned char>(text.at(k))); };
    if (i < n && (text.at(i) == '+' || text.at(i) == '-'))
        ++i;
    bool digits = false;
    while (digitAt(i)) {
        ++i;
        digits = true;
    }
    if (i < n && text.at(i) == '.') {
        ++i;
        while (digitAt(i)) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return std::nullopt;
    // An exponent only counts when digits follow it ("5E" leaves the E to a unit such as "E" nowhere).
    if (i < n && (text.at(i) == 'E' || text.at(i) == 'e')) {
        qsizetype k = i + 1;
        if (k < n && (text.at(k) == '+' || text.at(k) == '-'))
            ++k;
        if (digitAt(k)) {
            while (digitAt(k))
                ++k;
            i = k;
        }
    }
    // Thousands of digits would still parse; a bounded copy keeps a hostile message cheap.
    if (i > 64)
        return std::nullopt;
    const std::string number(text.constData(), static_cast<size_t>(i));
    const double value = std::strtod(number.c_str(), nullptr);
    // A value too large for a double, such as 1E999, becomes infinity and is refused. `used` is
    // written only on success, so callers must not rely on it after a failure.
    if (!std::isfinite(value))
        return std::nullopt;
    if (used)
        *used = i;
    return value;
}

std::optional<double> numberWithUnit(const QByteArray &text, const QList<Unit> &units, bool unitRequired,
                                     QByteArray *unitFound)
{
    const QByteArray trimmed = text.trimmed();
    qsizetype used = 0;
    const std::optional<double> number = leadingNumber(trimmed, &used);
    if (!number)
        return std::nullopt;
    const QByteArray rest = trimmed.mid(used).trimmed();
    if (rest.isEmpty()) {
        if (unitRequired)
            return std::nullopt;
        if (unitFound)
            unitFound->clear();
        return number;
    }
    const Unit *best = nullptr;
    for (const Unit &unit : units) {
        // The suffix has to equal the whole rest of the text: "2.5 kHz" with a kHz factor of 1000
        // leaves "kHz" and gives 2500, while "2.5 kHz x" fails. Suffixes that differ only in case
        // are the same here, and the first in the list wins.
        if (rest.compare(unit.suffix, Qt::CaseInsensitive) == 0 && (!best || unit.suffix.size() > best->suffix.size()))
            best = &unit;
    }
    if (!best)
        return std::nullopt;
    if (unitFound)
        *unitFound = best->suffix.toUpper();
    return *number * best->factor;
}

bool isPrintable(const QByteArray &text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 0x20 && u < 0x7F) || c == '\t' || c == '\r' || c == '\n';
    });
}

QByteArray stripTerminator(const QByteArray &message)
{
    QByteArray text = message;
    if (text.endsWith('\n'))
        text.chop(1);
    if (text.endsWith('\r'))
        text.chop(1);
    return text.trimmed();
}

} // namespace SimSyntax
