#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Station;

// The main window's life: loading, first activation and closing.

// The program's version text: major, ".", minor and revision run together, a final "0" dropped.
QString AppVersionText(int major, int minor, int revision);

// Told what the start-up does next ("Looking for the calibrator"); false when the person cancelled it.
using StartUpStep = std::function<bool(const QString &what)>;
// How many steps the loading tells.
constexpr int kStartUpSteps = 8;

// Loading: title, data folder, bus start-up, discovery, identification. An argument holding "?"
// shows the about box and ends the program; every start-up failure ends it with its message. Each
// step is told first; a cancelled one ends the program as when no scope is found.
void FormLoad(Station &station, const QStringList &arguments, const StartUpStep &step = {});
// Loading for a run of commands that only read (ReadOnlyRun): the program's names, the catalogue and the
// laboratory, and no bus: nothing is started, asked or written.
void FormLoadReadOnly(Station &station, const QStringList &arguments);
// The first activation: splash, automatic-mode offer, equipment reset, scope initialisation.
void FormActivate(Station &station);
// Closing: log closed, equipment idle, scope reset, then the program ends.
[[noreturn]] void FormUnload(Station &station);
// Closing after a run that only read: the bus was never started, so there is nothing to reset.
[[noreturn]] void FormUnloadReadOnly(Station &station);
// Before the window closes: while a test or a sequence runs, the operator is asked whether to stop it
// and close ("A test is running. Stop it and close?"); Yes stops it (and the close goes on), No keeps
// it running. True when the close may go on.
bool ConfirmClose(Station &station);
