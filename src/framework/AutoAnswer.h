#pragma once

#include <QList>
#include <QString>

// Answers for an operator who is not there (--yes, a script): every question gets its affirmative
// button, except one that comes back again and again because its fault persists. After MaxRepeats
// affirmative answers to it, with no more than a couple of other questions between, it gets its
// negative or Cancel button, so an unattended run ends instead of looping for ever.
class AutoAnswer
{
public:
    static constexpr int MaxRepeats = 10;

    struct Answer
    {
        int code = 0;
        // The affirmative answer was withheld because the question kept coming back.
        bool refused = false;
    };

    Answer answer(const QString &text, int flags, const QString &title);

    // The transcript's word on a refused answer.
    static QString refusalNote();

private:
    struct Seen
    {
        QString key;
        int count = 0;
    };
    // The questions of the current loop: a question that is none of these means the run moved on.
    static constexpr int LoopQuestions = 3;
    QList<Seen> m_recent;
};
