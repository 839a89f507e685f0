#pragma once

#include "framework/Forms.h"

#include <QDateTime>
#include <QString>

// The answers given by rule when the person at the bench asked for them (--yes), the same in the
// console and in the window: every message box gets its affirmative button, the log-file dialog a log
// named after the date and time, the choice of a log to import the newest one. Both front ends' operators
// and forms ask this one place.
class AutoAnswer
{
public:
    // The code of the button chosen for a box with these flags.
    int answer(const QString &text, int flags, const QString &title);

    // What the log-file dialog is given: only a name, "PV" and the date and time.
    static Forms::LogFileRequest logFileRequest(const QDateTime &now);
    // The newest ".log" of the folder, without ".log"; "" when it holds none.
    static QString newestLog(const QString &folder);
};
