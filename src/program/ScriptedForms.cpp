/*
 * Answers each form from queues and handlers set up beforehand, and records what was shown so that
 * a caller can check it afterwards. An empty queue still gives an answer: an empty request or name
 * for the log files, OK for the calibration details.
 */
#include "program/ScriptedForms.h"

#include "errorlog/ErrorLogViewer.h"
#include "core/DelayedTrigControls.h"

Forms::LogFileRequest ScriptedForms::CreateLogFileForm(Station &, const LogFileRequest &typed)
{
    m_logFilesTyped.append(typed);
    if (m_logFiles.empty())
        return {};
    LogFileRequest request = m_logFiles.front();
    m_logFiles.pop_front();
    return request;
}

QString ScriptedForms::OpenLogFileForm(Station &, const QString &)
{
    if (m_openLogs.empty())
        return {};
    QString name = m_openLogs.front();
    m_openLogs.pop_front();
    return name;
}

void ScriptedForms::DlydTrigManualForm(DelayedTrigControls &dialog)
{
    m_delayedTrigCaptions.append(dialog.caption());
    dialog.activate();
    if (m_delayedTrigHandler)
        m_delayedTrigHandler(dialog);
    dialog.wontTrig();
}

void ScriptedForms::ErrorLogForm(Station &station)
{
    ++m_errorLogShown;
    ErrorLogViewer viewer(station);
    viewer.Activate();
    if (m_errorLogHandler)
        m_errorLogHandler(viewer);
    viewer.Closed();
}

bool ScriptedForms::CalibrationDetailsForm(Station &, CalibrationDetails &)
{
    ++m_detailsShown;
    if (m_detailsCancels.empty())
        return true;
    // Only the number of queued entries matters; the stored value is not read.
    m_detailsCancels.pop_front();
    return false;
}
