#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// Small pieces of instrument syntax shared by the bench's models: splitting a message into its
// commands, matching abbreviated headers and reading numbers with unit suffixes.
namespace SimSyntax {

// Splits at a separator outside double quotes; empty pieces are kept so a model can refuse them.
QList<QByteArray> split(const QByteArray &text, char separator);

// The header (up to the first blank) and the argument text after it, both without outer blanks.
struct Command
{
    QByteArray header;
    QByteArray argument;
};
Command headerAndArgument(const QByteArray &text);

// A TM 5000 header: the keyword itself or an abbreviation of at least `minimum` characters of it
// (case does not matter).
bool matchesAbbreviation(const QByteArray &header, const QByteArray &keyword, int minimum = 3);

// A SCPI node ("FREQuency"): either the upper-case short form or the whole long form.
bool matchesNode(const QByteArray &node, const QByteArray &pattern);

// A decimal number (NR1, NR2 or NR3 form, optional sign) at the start of text; `used` receives the
// characters it took. Nothing when text does not start with a number.
std::optional<double> leadingNumber(const QByteArray &text, qsizetype *used = nullptr);

// A number followed by an optional unit suffix from the list (matched case-insensitively, longest
// first); the factor of the suffix multiplies the number. Nothing when the text is not of that form.
struct Unit
{
    QByteArray suffix;
    double factor;
};
std::optional<double> numberWithUnit(const QByteArray &text, const QList<Unit> &units, bool unitRequired = false,
                                     QByteArray *unitFound = nullptr);

// Only printable ASCII, blanks and the usual terminators.
bool isPrintable(const QByteArray &text);

// Removes the message terminator (LF, CR LF) and outer blanks.
QByteArray stripTerminator(const QByteArray &message);

} // namespace SimSyntax
