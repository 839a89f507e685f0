#pragma once

#include <QString>

struct AppState;
class Station;

// "Show Module Versions": one line per module of the program, label and version text.
QString ModuleVersionsText(const AppState &app);
// Shows the list as the message "Current Module versions" (no icon, OK).
void ShowVersions(Station &station);
