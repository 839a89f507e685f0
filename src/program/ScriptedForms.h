#pragma once

#include "station/Forms.h"

#include <QStringList>

#include <deque>
#include <functional>

class DelayedTrigControls;
class ErrorLogViewer;

// Forms answered from a script (the tests, and the console front end until it asks on its own).
class ScriptedForms : public Forms
{
public:
    void Intro(int interval) override { m_introIntervals.append(interval); }
    void showAbout(Station &) override { ++m_aboutShown; }
    LogFileRequest CreateLogFileForm(Station &station, const LogFileRequest &typed) override;
    QString OpenLogFileForm(Station &station, const QString &folder) override;
    // Hands the dialog to the handler, who clicks its buttons; without a handler, or when the handler
    // leaves it open, the answer is Won't Trig.
    void DlydTrigManualForm(DelayedTrigControls &dialog) override;
    // Opens the viewer (its first activation reads the log), hands it to the handler, who uses its
    // commands, and closes it.
    void ErrorLogForm(Station &station) override;

    using ErrorLogHandler = std::function<void(ErrorLogViewer &)>;
    void setErrorLogHandler(ErrorLogHandler handler) { m_errorLogHandler = std::move(handler); }
    int errorLogShown() const { return m_errorLogShown; }
    void showUtilityAbout(Station &, const QString &caption, const QString &) override { m_utilityAbouts.append(caption); }
    void openUrl(const QUrl &url) override { m_openedUrls.append(url); }

    using DelayedTrigHandler = std::function<void(DelayedTrigControls &)>;
    void setDelayedTrigHandler(DelayedTrigHandler handler) { m_delayedTrigHandler = std::move(handler); }
    // The captions of the delayed-trigger dialogs shown, in order.
    const QStringList &delayedTrigCaptions() const { return m_delayedTrigCaptions; }

    // The calibration details form answers OK, or Cancel when so queued; every form shown is counted.
    bool CalibrationDetailsForm(Station &, CalibrationDetails &) override;
    void queueCalibrationDetailsCancel() { m_detailsCancels.push_back(true); }
    int calibrationDetailsShown() const { return m_detailsShown; }

    void queueLogFile(const LogFileRequest &request) { m_logFiles.push_back(request); }
    // What each log-file dialog was opened with (the fields typed before, when it comes back).
    const QList<LogFileRequest> &logFilesTyped() const { return m_logFilesTyped; }
    void queueOpenLog(const QString &name) { m_openLogs.push_back(name); }

    const QList<int> &introIntervals() const { return m_introIntervals; }
    int aboutShown() const { return m_aboutShown; }
    // The captions of the utility about boxes shown, and the addresses handed to the desktop, in order.
    const QStringList &utilityAbouts() const { return m_utilityAbouts; }
    const QList<QUrl> &openedUrls() const { return m_openedUrls; }

private:
    std::deque<LogFileRequest> m_logFiles;
    QList<LogFileRequest> m_logFilesTyped;
    std::deque<bool> m_detailsCancels;
    int m_detailsShown = 0;
    std::deque<QString> m_openLogs;
    QList<int> m_introIntervals;
    int m_aboutShown = 0;
    DelayedTrigHandler m_delayedTrigHandler;
    QStringList m_delayedTrigCaptions;
    ErrorLogHandler m_errorLogHandler;
    int m_errorLogShown = 0;
    QStringList m_utilityAbouts;
    QList<QUrl> m_openedUrls;
};
