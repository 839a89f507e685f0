#pragma once

#include "station/Platform.h"

#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

// The platform's dialogs in the window build: Qt's print dialog (which also prints to a PDF file) and
// the save-file dialog, owned by the window that is active when they open.
class GuiPlatform : public Platform
{
public:
    // printer: when given, the print dialog is not shown and the printer is chosen as the console
    // chooses it (--printer: a queue, or pdf:FILE; empty: the default destination).
    explicit GuiPlatform(QWidget *mainWindow = nullptr, std::optional<QString> printer = std::nullopt);

    std::unique_ptr<PrinterObject> PrintDialog(Station &station) override;
    QString SaveFileDialog(Station &station, const SaveFileRequest &request) override;

private:
    QWidget *owner() const;

    QPointer<QWidget> m_mainWindow;
    std::optional<QString> m_printer;
};
