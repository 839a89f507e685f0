/*
 * Recognises the headers of instrument messages and gives each command a key that does not depend
 * on how the keywords were abbreviated. The constructor turns the patterns into keyword elements
 * once; parse() then splits a message at semicolons, cuts each header into tokens and lets
 * resolve() compare them with the patterns. A matched header also sets the branch under which the
 * next relative header is looked up, so commands must be handled in message order. Parsing ends at
 * the first header that is not known.
 */
#include "sim/TekCommandParser.h"

#include <QByteArrayList>

namespace {

bool isUpperOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

// Suffix marks are removed before the key is made, so MEASUrement:MEAS<n>:TYPe gets the key
// MEASU:MEAS:TYP. The order of the patterns matters where two could fit, as resolve() takes the
// first.
TekCommandParser::TekCommandParser(const QList<QByteArray> &patterns)
{
    for (const QByteArray &text : patterns) {
        Pattern pattern;
        QByteArrayList keys;
        for (QByteArray part : text.split(':')) {
            Element element;
            if (part.endsWith("<n>")) {
                element.suffix = Element::Required;
                part.chop(3);
            } else if (part.endsWith("[n]")) {
                element.suffix = Element::Optional;
                part.chop(3);
            }
            element.keyword = part;
            pattern.elements.append(element);
            keys.append(shortForm(part));
        }
        pattern.key = keys.join(':');
        m_patterns.append(pattern);
    }
}

// The short form is the leading run of capitals and digits: FREQ for FREQuency, PK2 for PK2pk and
// the whole word for FALL.
QByteArray TekCommandParser::shortForm(const QByteArray &keyword)
{
    qsizetype n = 0;
    while (n < keyword.size() && isUpperOrDigit(keyword.at(n)))
        ++n;
    return keyword.left(n);
}

// Any length from the short form to the full keyword will do, in any case: freq and frequ fit
// FREQuency, while fre is too short and freqx is not its beginning.
bool TekCommandParser::matches(const QByteArray &word, const QByteArray &keyword)
{
    const QByteArray upper = word.toUpper();
    const qsizetype shortLength = shortForm(keyword).size();
    if (upper.size() < shortLength || upper.size() > keyword.size())
        return false;
    return keyword.toUpper().startsWith(upper);
}

// The opening mark is remembered, so the other kind of quote is plain text inside it. Quotes stay
// in the parts, and an unclosed one takes in all the separators after it. Empty text still gives
// one empty part.
QList<QByteArray> TekCommandParser::splitOutsideQuotes(const QByteArray &text, char separator)
{
    QList<QByteArray> parts;
    QByteArray current;
    char quote = 0;
    for (const char c : text) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == separator) {
            parts.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    parts.append(current);
    return parts;
}

QList<QByteArray> TekCommandParser::splitCommands(const QByteArray &message)
{
    return splitOutsideQuotes(message, ';');
}

QList<QByteArray> TekCommandParser::splitMessages(const QByteArray &bytes)
{
    QList<QByteArray> messages;
    for (const QByteArray &message : splitOutsideQuotes(bytes, '\n'))
        if (!message.trimmed().isEmpty())
            messages.append(message);
    return messages;
}

// Cuts the digits off the end, so CH1 becomes CH and 1. Empty words and digits elsewhere are
// refused. Without digits the number is not touched, so the caller must pass a fresh token.
bool TekCommandParser::splitToken(const QByteArray &text, Token *token)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) >= '0' && text.at(end - 1) <= '9')
        --end;
    token->word = text.left(end);
    if (token->word.isEmpty())
        return false;
    for (const char c : token->word) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter)
            return false;
    }
    if (end < text.size()) {
        // At most three digits are accepted, which keeps the conversion well inside the range of
        // an int.
        if (text.size() - end > 3)
            return false;
        token->number = text.mid(end).toInt();
    }
    return true;
}

// A pattern fits only if it has as many levels as the header and every level agrees. Both outputs
// are written only after a full match, so a failed attempt leaves nothing behind.
bool TekCommandParser::resolve(const QList<Token> &tokens, Command *command,
                               QList<Token> *canonical) const
{
    for (const Pattern &pattern : m_patterns) {
        if (pattern.elements.size() != tokens.size())
            continue;
        QList<int> suffixes;
        bool ok = true;
        for (qsizetype i = 0; ok && i < tokens.size(); ++i) {
            const Element &element = pattern.elements.at(i);
            const Token &token = tokens.at(i);
            ok = matches(token.word, element.keyword);
            if (!ok)
                break;
            switch (element.suffix) {
            case Element::None:
                ok = token.number < 0;
                // The placeholder keeps the suffix list in step with the levels, so a suffix can
                // be looked up by its level.
                suffixes.append(0);
                break;
            case Element::Required:
                ok = token.number >= 0;
                suffixes.append(token.number);
                break;
            case Element::Optional:
                // An omitted optional suffix counts as 1.
                suffixes.append(token.number < 0 ? 1 : token.number);
                break;
            }
        }
        if (!ok)
            continue;
        command->key = pattern.key;
        command->suffixes = suffixes;
        canonical->clear();
        // The numbers are kept as received, with a missing one still negative, so that these
        // tokens can pass through resolve() again as the branch of a later header.
        for (qsizetype i = 0; i < tokens.size(); ++i)
            canonical->append(Token{shortForm(pattern.elements.at(i).keyword), tokens.at(i).number});
        return true;
    }
    return false;
}

QList<TekCommandParser::Command> TekCommandParser::parse(const QByteArray &message) const
{
    QList<Command> commands;
    QList<Token> branch;   // the keywords the next relative header hangs under
    for (const QByteArray &raw : splitCommands(message)) {
        const QByteArray text = raw.trimmed();
        if (text.isEmpty())
            continue;
        Command command;
        command.text = text;
        qsizetype space = 0;
        while (space < text.size() && !QChar::isSpace(static_cast<uchar>(text.at(space))))
            ++space;
        QByteArray header = text.left(space);
        command.argument = text.mid(space).trimmed();
        if (header.endsWith('?')) {
            command.query = true;
            header.chop(1);
        }
        // Common commands leave the branch alone, so a relative header after one still hangs under
        // the header before it. Here known says only that something follows the asterisk.
        if (header.startsWith('*')) {
            command.common = true;
            command.key = header.toUpper();
            command.known = header.size() > 1;
            commands.append(command);
            if (!command.known)
                break;
            continue;
        }
        QList<Token> tokens;
        bool absolute = header.startsWith(':');
        if (absolute)
            header.remove(0, 1);
        else
            tokens = branch;
        bool wellFormed = !header.isEmpty();
        for (const QByteArray &part : header.split(':')) {
            Token token;
            if (!splitToken(part, &token)) {
                wellFormed = false;
                break;
            }
            tokens.append(token);
        }
        QList<Token> canonical;
        command.known = wellFormed && resolve(tokens, &command, &canonical);
        // An unknown command is still added, as the last in the list, so the caller can see where
        // parsing ended.
        commands.append(command);
        if (!command.known)
            break;
        // Dropping the last keyword leaves its parent as the branch: after MEASU:IMM:TYP FREQ a
        // following SOU1 CH1 is looked up as MEASU:IMM:SOU1. A header of one keyword leaves the
        // branch empty.
        canonical.removeLast();
        branch = canonical;
    }
    return commands;
}
