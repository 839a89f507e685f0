#pragma once

#include "station/Platform.h"

#include <QString>

// The platform's dialogs on the console: the print dialog takes the printer named on the command line
// (a print queue, or "pdf:" and a file), else the user's default destination, one copy; there is no
// save dialog (it is cancelled).
class ConsolePlatform : public Platform
{
public:
    explicit ConsolePlatform(QString printer);

    std::unique_ptr<PrinterObject> PrintDialog(Station &station) override;
    QString SaveFileDialog(Station &station, const SaveFileRequest &request) override;

private:
    QString m_printer;
};
