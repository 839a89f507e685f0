#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class Station;

// The oscilloscope's error-log viewer without its window: it reads the scope's embedded error log over
// the bus, and refreshes, clears, prints and saves it. The window (and the console) show List1 and
// Label1 and enable the four commands that need entries as CommandsEnabled says.
class ErrorLogViewer
{
public:
    // Entries read at most: far more than the scope keeps, so a scope (or a bus fault) that keeps
    // answering with entries still ends the reading.
    static constexpr int kMostEntries = 1000;

    explicit ErrorLogViewer(Station &station);

    // "Embedded Error Log Viewer", and after the first activation the connection text.
    QString Caption() const { return m_caption; }
    const QStringList &List1() const { return m_list; }
    QString Label1() const { return m_label; }
    // "&Clear Error Log", "C&lear", "&Print" and "Copy to &File".
    bool CommandsEnabled() const { return !m_list.isEmpty(); }
    // The last reading got no reply at all from the scope.
    bool ReadFailed() const { return m_readFailed; }

    // Once per opening of the window: caption, header off, the password, ReadLog.
    void Activate();
    // The window closed: the next opening activates again.
    void Closed() { m_activated = false; }
    // "&Refresh".
    void RefreshList();
    // "&Clear Error Log" and "C&lear": two questions, then the scope's log is cleared and read again;
    // false when either was answered No.
    bool ClearErrorLog();
    // "&Print".
    void PrintErrorLog();
    // "Copy to &File".
    void SendErrorLogToFile();
    // "Error Log from TDS 420A, S/N ________________ / 2026-12-16".
    QString HeaderLine(const QDate &date) const;

    // The text after the caption: "   -   Connected to TDS 420A @ GPIB Addr: 1".
    static QString ConnectionText(const Station &station);

private:
    void sendPassword();
    void ReadLog();
    // Adds the entry unless a stop rule holds; false to stop.
    // What reading one quoted entry found.
    enum class Taken
    {
        Entry,    // listed; the reply may hold more
        None,     // no further quoted entry in this reply
        End,      // the log's end marker: "" or an entry beginning with "0"
    };
    Taken take(const QString &reply, qsizetype *from);
    void showCount();

    Station &m_station;
    QString m_caption;
    QStringList m_list;
    QString m_label;
    bool m_activated = false;
    bool m_cut = false;
    bool m_readFailed = false;
};
