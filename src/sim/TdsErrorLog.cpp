/*
 * Serves the error log's commands once the password has opened it. One read position is shared:
 * the plain query rewinds it and reads the first entries, and each NEXT query continues from
 * there.
 */
#include "sim/TdsErrorLog.h"

namespace {

// Entries the first reply carries at most; the rest are read one by one.
constexpr qsizetype kEntriesPerReply = 4;

QByteArray quoted(const QString &entry)
{
    return '"' + entry.toLatin1() + '"';
}

} // namespace

TdsErrorLog::TdsErrorLog(QStringList entries, QString password, bool endsWithZero)
    : m_entries(std::move(entries))
    , m_password(std::move(password))
    , m_endMarker(endsWithZero ? "\"0\"" : "\"\"")
{
}

bool TdsErrorLog::execute(const Command &command, QByteArray *reply)
{
    if (command.key == "PASSWORD")
        return password(command);
    if (!m_open)
        return false;
    if (command.key == "ERRLOG:NEXT") {
        if (!command.query)
            return false;
        *reply = nextEntry();
        return true;
    }
    // Any key other than the two above is treated as ERRLOG, so the caller must pass only keys
    // meant for this log.
    if (command.query) {
        *reply = firstEntries();
        return true;
    }
    if (!TekCommandParser::matches(command.argument, "CLEAR"))
        return false;
    m_entries.clear();
    m_next = 0;
    return true;
}

bool TdsErrorLog::password(const Command &command)
{
    if (command.query)
        return false;
    QByteArray word = command.argument;
    // The size check keeps a lone quote mark from counting as both ends.
    if (word.size() >= 2 && (word.startsWith('"') || word.startsWith('\'')) && word.endsWith(word.at(0)))
        word = word.mid(1, word.size() - 2);
    if (word.isEmpty())
        return false;
    // A wrong password is accepted as a command but opens nothing.
    m_open = QString::fromLatin1(word) == m_password;
    return true;
}

QByteArray TdsErrorLog::firstEntries()
{
    QByteArrayList parts;
    m_next = 0;
    while (m_next < m_entries.size() && parts.size() < kEntriesPerReply)
        parts.append(quoted(m_entries.at(m_next++)));
    // Two entries are followed by the marker; four fill the reply, so the marker comes with the
    // next NEXT query.
    if (parts.size() < kEntriesPerReply || parts.isEmpty())
        parts.append(m_endMarker);
    return parts.join(',');
}

QByteArray TdsErrorLog::nextEntry()
{
    // The position stays put here, so repeated queries keep answering the marker.
    if (m_next >= m_entries.size())
        return m_endMarker;
    return quoted(m_entries.at(m_next++));
}
