#pragma once

#include "station/Forms.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// Answers for an operator who is not there (--yes, a script): every question gets its affirmative
// button, except one that comes back again and again because its fault persists. After MaxRepeats
// affirmative answers to it, with no more than a couple of other questions between, it gets its
// negative or Cancel button, so an unattended run ends instead of looping for ever. A question whose
// Yes would overwrite or delete stored results gets No, unless the script chose overwriting itself.
class AutoAnswer
{
public:
    static constexpr int kMaxRepeats = 10;

    struct Answer
    {
        int code = 0;
        // The affirmative answer was withheld because the question kept coming back.
        bool refused = false;
        // The affirmative answer was withheld because it would have destroyed stored results.
        bool kept = false;
    };

    Answer answer(const QString &text, int flags, const QString &title);

    // --overwrite: Yes also to the questions that overwrite stored results.
    void setOverwrite(bool overwrite) { m_overwrite = overwrite; }
    // Called once the operator has shown an answer that kept stored results: the run cannot go on as
    // asked, so the front end ends it there.
    void setKeptHandler(std::function<void()> handler) { m_keptHandler = std::move(handler); }
    // The operator shows each answer and then hands it back here.
    void shown(const Answer &answer) const;
    // Whether Yes to this question overwrites or deletes stored results.
    static bool destroysResults(const QString &text);

    // The transcript's word on a refused answer, and on one that kept stored results.
    static QString refusalNote();
    static QString keptNote();

    // The same rule for the program's own dialogs, in the console and in the window alike: the log-file
    // dialog gets only a name, "PV" and the date and time; the choice of a log to import is the newest
    // ".log" of the folder, without ".log" ("" when it holds none).
    static Forms::LogFileRequest logFileRequest(const QDateTime &now);
    static QString newestLog(const QString &folder);

private:
    struct Seen
    {
        QString key;
        int count = 0;
    };
    // The questions of the current loop: a question that is none of these means the run moved on.
    static constexpr int kLoopQuestions = 3;
    QList<Seen> m_recent;
    bool m_overwrite = false;
    std::function<void()> m_keptHandler;
};
