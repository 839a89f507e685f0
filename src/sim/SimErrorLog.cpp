/*
 * Keeps refused commands oldest first; the front entry goes before the append, so the list never
 * exceeds kMaxEntries.
 */
#include "sim/SimErrorLog.h"

void SimErrorLog::record(const QString &device, const QByteArray &command, const QString &reason, double time)
{
    if (m_entries.size() >= kMaxEntries)
        m_entries.removeFirst();
    m_entries.append(Entry{device, command.left(kMaxCommandBytes), reason, time});
}

QString SimErrorLog::describe() const
{
    // Stays empty when nothing was refused.
    QString text;
    for (const Entry &e : m_entries)
        text += QStringLiteral("%1 at %2 s: \"%3\": %4\n")
                    .arg(e.device)
                    .arg(e.time)
                    .arg(QString::fromLatin1(e.command.left(200)), e.reason);
    return text;
}
