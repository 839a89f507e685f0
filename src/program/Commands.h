#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Station;
struct AppState;

// The main window's commands by their menu item names ("FSeq", "Offset", "CreateLogFile"...), so the
// window and the console front end run the same procedures.
using Command = std::function<void(Station &)>;

// The command of a menu item; empty for a name the program does not know (or has not built).
Command CommandNamed(const QString &name);
// Every name CommandNamed knows, in menu order.
QStringList CommandNames();
// The index 1..9 of the test a menu item runs, 0 for any other command.
int TestIndexOfCommand(const QString &name);
// Whether the command runs the tests as a sequence: the full sequence, the as-found and as-left run.
bool SequenceCommand(const QString &name);
// Whether the command verifies something (a test, a sequence, the self calibration): a run whose
// record the window keeps when it ends.
bool VerifyingCommand(const QString &name);
// Whether the command only reads what is stored (the history, the register and its export, a stored
// run's certificate) and so needs no bench: nothing in the run has verified anything for it to use.
bool ReadOnlyCommand(const QString &name, const AppState &app);
// Whether every command of a run only reads (and there is at least one).
bool ReadOnlyRun(const QStringList &names, const AppState &app);
