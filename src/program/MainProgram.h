#pragma once

#include <QString>
#include <QStringList>

class Station;

// The main window's life: loading, first activation and closing.

// The program's version text: major, ".", minor and revision run together, a final "0" dropped.
QString AppVersionText(int major, int minor, int revision);

// Loading: title, data folder, bus start-up, discovery, identification. An argument holding "?"
// shows the about box and ends the program; every start-up failure ends it with its message.
void FormLoad(Station &station, const QStringList &arguments);
// The first activation: splash, automatic-mode offer, equipment reset, scope initialisation.
void FormActivate(Station &station);
// Closing: log closed, equipment idle, scope reset, then the program ends.
[[noreturn]] void FormUnload(Station &station);
