#pragma once

#include <QString>

#include <array>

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
    // Index 1..9; index 0 is not used.
    std::array<QString, 10> TestNames{};
};
