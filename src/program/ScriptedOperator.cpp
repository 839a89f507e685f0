/*
 * Settles each question in up to three stages, the queued answers, the rule and the automatic
 * answer, then records it with the answer it got. The code 0 means undecided, so a queued 0 passes
 * over the rule and goes straight to the automatic answer.
 */
#include "program/ScriptedOperator.h"

#include "core/MessageFlags.h"

int ScriptedOperator::ask(const QString &text, int flags, const QString &title)
{
    Question question{text, flags, title, 0};
    if (!m_answers.empty()) {
        question.answer = m_answers.front();
        m_answers.pop_front();
    } else if (m_rule) {
        question.answer = m_rule(question);
    }
    if (question.answer == 0) {
        const AutoAnswer::Answer automatic = m_autoAnswer.answer(text, flags, title);
        // A script stands for the person at the window, whose Yes may overwrite; only --yes keeps results.
        question.answer = automatic.kept ? MessageFlags::affirmative(flags) : automatic.code;
        question.refused = automatic.refused;
    }
    m_questions.append(question);
    return question.answer;
}

void ScriptedOperator::info(const QString &text)
{
    m_notes.append(text);
}

void ScriptedOperator::queueAnswers(std::initializer_list<int> codes)
{
    for (int code : codes)
        m_answers.push_back(code);
}

// Queued answers, the rule and the automatic answer's state stay as they are.
void ScriptedOperator::clearRecord()
{
    m_questions.clear();
    m_notes.clear();
}
