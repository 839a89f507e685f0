#pragma once

#include "framework/Platform.h"

#include <QPointer>

class QWidget;

// The platform's dialogs in the window build: Qt's print dialog (which also prints to a PDF file) and
// the save-file dialog, owned by the window that is active when they open.
class GuiPlatform : public Platform
{
public:
    explicit GuiPlatform(QWidget *mainWindow = nullptr);

    std::unique_ptr<PrinterObject> PrintDialog(Station &station) override;
    QString SaveFileDialog(Station &station, const SaveFileRequest &request) override;

private:
    QWidget *owner() const;

    QPointer<QWidget> m_mainWindow;
};
