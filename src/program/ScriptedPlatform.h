#pragma once

#include "station/Platform.h"
#include "station/PrinterObject.h"

#include <QList>

#include <deque>

// The platform's dialogs answered from a script: each print dialog takes the next queued printer,
// each save dialog the next queued file name; an empty queue is a cancel.
class ScriptedPlatform : public Platform
{
public:
    std::unique_ptr<PrinterObject> PrintDialog(Station &station) override;
    QString SaveFileDialog(Station &station, const SaveFileRequest &request) override;

    void queuePrinter(std::unique_ptr<PrinterObject> printer) { m_printers.push_back(std::move(printer)); }
    void queueSaveFile(const QString &path) { m_saveFiles.push_back(path); }

    int printDialogsShown() const { return m_printDialogs; }
    const QList<SaveFileRequest> &saveRequests() const { return m_saveRequests; }

private:
    std::deque<std::unique_ptr<PrinterObject>> m_printers;
    std::deque<QString> m_saveFiles;
    int m_printDialogs = 0;
    QList<SaveFileRequest> m_saveRequests;
};
