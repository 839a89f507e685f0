#pragma once

#include "framework/Forms.h"

#include <QStringList>

#include <deque>

// Forms answered from a script (the tests, and the console front end until it asks on its own).
class ScriptedForms : public Forms
{
public:
    void Intro(int interval) override { m_introIntervals.append(interval); }
    void showAbout(Station &) override { ++m_aboutShown; }
    LogFileRequest CreateLogFileForm(Station &station) override;
    QString OpenLogFileForm(Station &station, const QString &folder) override;

    void queueLogFile(const LogFileRequest &request) { m_logFiles.push_back(request); }
    void queueOpenLog(const QString &name) { m_openLogs.push_back(name); }

    const QList<int> &introIntervals() const { return m_introIntervals; }
    int aboutShown() const { return m_aboutShown; }

private:
    std::deque<LogFileRequest> m_logFiles;
    std::deque<QString> m_openLogs;
    QList<int> m_introIntervals;
    int m_aboutShown = 0;
};
