#pragma once

#include <QByteArray>
#include <QList>

// The command grammar of Tektronix GPIB instruments: program messages of commands separated by ";",
// headers of keywords separated by ":", each keyword accepted from its short form (the capitalised
// part, MEASU for MEASUrement) up to its long form, a header without a leading ":" taken relative to
// the branch of the previous header, "*" common commands outside the tree, and "?" for queries.
//
// The tree is given as header patterns in the manual's notation: "MEASUrement:MEAS<n>:SOUrce[n]".
// "<n>" after a keyword is a required number suffix, "[n]" an optional one (1 when absent).
class TekCommandParser
{
public:
    struct Command
    {
        QByteArray text;         // the command as it was sent, for the record of refused commands
        QByteArray key;          // the matched pattern as short forms without suffixes: "MEASU:MEAS:SOU"
        QList<int> suffixes;     // the number suffix of each keyword of the key (0 where none is allowed)
        QByteArray argument;     // the text after the header, trimmed
        bool query = false;
        bool common = false;     // "*IDN?", "*RST": key holds the header itself, upper-cased
        bool known = false;      // false: the header matched no pattern (a command error)

        int suffix(int level) const { return level < suffixes.size() ? suffixes.at(level) : 0; }
    };

    explicit TekCommandParser(const QList<QByteArray> &patterns);

    // The program messages of what one write carried: each ends with LF (or with the write itself, EOI).
    // An LF inside a quoted string is part of the string. Empty messages are left out.
    static QList<QByteArray> splitMessages(const QByteArray &bytes);

    // Splits one program message into its commands and resolves their headers. Parsing stops after
    // the first unknown header: the rest of the message is discarded, as the instrument does.
    QList<Command> parse(const QByteArray &message) const;

    // True when word (any case) is an accepted form of keyword, a mixed-case long form such as
    // "SETLevel"; the enumerated arguments follow the same rule.
    static bool matches(const QByteArray &word, const QByteArray &keyword);
    // The short form of a mixed-case keyword ("SETL" for "SETLevel").
    static QByteArray shortForm(const QByteArray &keyword);

private:
    struct Element
    {
        QByteArray keyword;   // mixed case
        enum Suffix { None, Required, Optional } suffix = None;
    };
    struct Pattern
    {
        QList<Element> elements;
        QByteArray key;
    };
    struct Token
    {
        QByteArray word;
        int number = -1;      // -1: no digits after the word
    };

    static QList<QByteArray> splitCommands(const QByteArray &message);
    // Splits at each separator outside quoted strings.
    static QList<QByteArray> splitOutsideQuotes(const QByteArray &text, char separator);
    static bool splitToken(const QByteArray &text, Token *token);
    bool resolve(const QList<Token> &tokens, Command *command, QList<Token> *canonical) const;

    QList<Pattern> m_patterns;
};
