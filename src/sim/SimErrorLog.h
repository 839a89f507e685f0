#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The bench's own record of every command an instrument model refused. Tests of whole runs assert it
// stays empty: that is how we know the program speaks the instruments' languages. Like an
// instrument's event queue it is finite: the newest MaxEntries are kept, each command cut to
// MaxCommandBytes, so a client sending garbage for hours does not fill the memory.
class SimErrorLog
{
public:
    static constexpr qsizetype kMaxEntries = 500;
    static constexpr qsizetype kMaxCommandBytes = 256;

    struct Entry
    {
        QString device;
        QByteArray command;
        QString reason;
        double time = 0.0;
    };

    void record(const QString &device, const QByteArray &command, const QString &reason, double time);
    const QList<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void clear() { m_entries.clear(); }
    // One line per entry, for a test's failure message.
    QString describe() const;

private:
    QList<Entry> m_entries;
};
