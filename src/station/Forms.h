#pragma once

#include <QString>
#include <QUrl>

class DelayedTrigControls;
class Station;
struct CalibrationDetails;

// The program's own windows that the commands open: the window build shows them, the console and the
// tests answer them from a script.
class Forms
{
public:
    // What the log-file dialog hands back; an empty LogName means it was cancelled. A LogName that
    // begins with "+" asks for the "ID: " label.
    struct LogFileRequest
    {
        QString LogSerial;
        QString LogName;
        QString LogOperator;
        QString LogComments;
    };

    virtual ~Forms() = default;

    // The splash window, shown modally for interval seconds unless clicked.
    virtual void Intro(int interval) = 0;
    // The main about box, modal.
    virtual void showAbout(Station &station) = 0;
    // "Create a Logfile", its fields filled with what was typed before (when it comes back because that
    // log exists and is not to be overwritten).
    virtual LogFileRequest CreateLogFileForm(Station &station, const LogFileRequest &typed) = 0;
    // "Open Log File": the chosen log's name without ".log", or "" when cancelled.
    virtual QString OpenLogFileForm(Station &station, const QString &folder) = 0;
    // The modal dialog in which the operator sets the delayed trigger level by hand, operating the
    // procedure's dialog: the level ends in the station's DelayedTrigLevel, and Cancel sets TestAborted.
    virtual void DlydTrigManualForm(DelayedTrigControls &dialog) = 0;
    // The oscilloscope's error-log viewer, modal (menu "&Scope Error Log").
    virtual void ErrorLogForm(Station &station) = 0;
    // The about box of an embedded utility (terminal, error-log viewer), modal: its caption and its
    // version line.
    virtual void showUtilityAbout(Station &, const QString &, const QString &) {}
    // Hands a web or "mailto:" address to the desktop's handler for it.
    virtual void openUrl(const QUrl &) {}
    // The calibration's details, asked before a full sequence: false when the person cancelled (the
    // sequence does not start). The console and the tests take them from the command line and ask nothing.
    virtual bool CalibrationDetailsForm(Station &, CalibrationDetails &) { return true; }
};
