#pragma once

#include <QString>

#include <memory>

class PrinterObject;
class Station;

// The platform's dialogs that the commands open: the print dialog, which hands back the printer
// object of one command, and the save-file dialog. The window build shows them; the console and the
// tests answer them.
class Platform
{
public:
    struct SaveFileRequest
    {
        QString title;
        QString folder;
        QString fileName;
        QString filter;   // "Error Log Files (*.txt)"
    };

    virtual ~Platform() = default;

    // The printer and the number of copies chosen for one command, or nothing when cancelled (or when
    // there is no printer to print on).
    virtual std::unique_ptr<PrinterObject> PrintDialog(Station &station) = 0;
    // The file chosen to save to (the dialog asks before overwriting), or "" when cancelled.
    virtual QString SaveFileDialog(Station &station, const SaveFileRequest &request) = 0;
};
