/*
 * Plays back queued printers and file names in the order they were queued, counting each print
 * dialog and recording each save request even when the queue is empty.
 */
#include "program/ScriptedPlatform.h"

std::unique_ptr<PrinterObject> ScriptedPlatform::PrintDialog(Station &)
{
    ++m_printDialogs;
    if (m_printers.empty())
        return nullptr;
    std::unique_ptr<PrinterObject> printer = std::move(m_printers.front());
    m_printers.pop_front();
    return printer;
}

QString ScriptedPlatform::SaveFileDialog(Station &, const SaveFileRequest &request)
{
    m_saveRequests.append(request);
    if (m_saveFiles.empty())
        return QString();
    const QString path = m_saveFiles.front();
    m_saveFiles.pop_front();
    return path;
}
