#pragma once

#include <QString>

#include <array>
#include <optional>

// The program's own names and texts, set while the main window loads.
struct AppState
{
    QString AppVersion;
    QString ReleaseText;
    QString MainCaption;
    QString MainVersionText;
    QString AppShortName = QStringLiteral("Osvanti PV");
    // A command could not do its work (nothing printed, the error log not read); the console's exit
    // status reports it.
    bool CommandFailed = false;
    // The run's record, or a record file asked for, could not be kept anywhere.
    bool RecordNotKept = false;
    // The program is ending on a signal's request.
    bool Stopping = false;
    // The register of reference standards: a CSV file to import before it is listed, and one to export
    // it to (--references-import, --references-export).
    QString ReferencesImport;
    QString ReferencesExport;
    // The calibration details were asked for (once, before the first full sequence in the window).
    bool CalibrationDetailsAsked = false;
    // The ambient temperature whose being outside the valid range was last said, so it is said once.
    std::optional<double> TemperatureProblemSaid;
    // Index 1..9; index 0 is not used.
    std::array<QString, 10> TestNames{};
};
