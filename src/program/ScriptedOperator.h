#pragma once

#include "station/AutoAnswer.h"
#include "station/Operator.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>

// An operator for tests: answers from a list (then by a rule, or as an unattended run would: the
// affirmative button, declining a question that keeps coming back) and records every question and note.
class ScriptedOperator : public Operator
{
public:
    struct Question
    {
        QString text;
        int flags = 0;
        QString title;
        int answer = 0;
        // Declined because the same question kept coming back.
        bool refused = false;
    };

    int ask(const QString &text, int flags, const QString &title) override;
    void info(const QString &text) override;

    void queueAnswer(int code) { m_answers.push_back(code); }
    void queueAnswers(std::initializer_list<int> codes);

    // Decides when the list is empty; returning 0 falls back to the affirmative button.
    void setRule(std::function<int(const Question &)> rule) { m_rule = std::move(rule); }

    const QList<Question> &questions() const { return m_questions; }
    const QStringList &notes() const { return m_notes; }
    void clearRecord();

private:
    std::deque<int> m_answers;
    std::function<int(const Question &)> m_rule;
    AutoAnswer m_autoAnswer;
    QList<Question> m_questions;
    QStringList m_notes;
};
