#pragma once

#include "sim/TekCommandParser.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The oscilloscope's embedded error log and the service password that opens it. Until the password
// has been given, the log's commands are unknown to the instrument.
//
// "ERRLOG?" answers the first few entries in double quotes, separated by commas; "ERRLOG:NEXT?" the
// entry after the last one answered. An empty pair of quotes (or, on other firmware, an entry "0")
// marks the end of the log: it follows the last entry when that fits in the same reply, and it is the
// whole reply once nothing is left. "ERRLOG CLEAR" empties the log.
class TdsErrorLog
{
public:
    using Command = TekCommandParser::Command;

    TdsErrorLog(QStringList entries, QString password, bool endsWithZero = false);

    // PASSWORD, ERRLOG and ERRLOG:NEXT. A query's reply (without its header) goes to reply; false is a
    // command error.
    bool execute(const Command &command, QByteArray *reply);

    const QStringList &entries() const { return m_entries; }
    bool isOpen() const { return m_open; }

private:
    bool password(const Command &command);
    QByteArray firstEntries();
    QByteArray nextEntry();

    QStringList m_entries;
    QString m_password;
    QByteArray m_endMarker;
    bool m_open = false;
    qsizetype m_next = 0;
};
