/*
 * Answers yes to a question until it has come back too often, then declines it. A question is
 * known by its title, flags and text together, and its count lives in m_recent. That list is
 * emptied when a fourth different question arrives and after a refusal, so counting then starts
 * afresh.
 */
#include "framework/AutoAnswer.h"

#include "framework/MessageFlags.h"

#include <QStringList>

namespace {

// Cancel where the box has it, else No; 0 when the box offers no way to decline.
int negative(int flags)
{
    const QStringList captions = MessageFlags::buttonCaptions(MessageFlags::buttonSet(flags));
    if (captions.contains(QStringLiteral("Cancel")))
        return MessageFlags::Cancel;
    if (captions.contains(QStringLiteral("No")))
        return MessageFlags::No;
    return 0;
}

} // namespace

AutoAnswer::Answer AutoAnswer::answer(const QString &text, int flags, const QString &title)
{
    // The separator character keeps neighbouring parts from running together into the key of
    // another question.
    const QString key = title + QLatin1Char('\x1f') + QString::number(flags) + QLatin1Char('\x1f') + text;
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_recent.size(); ++i)
        if (m_recent.at(i).key == key)
            index = i;
    if (index < 0) {
        if (m_recent.size() == LoopQuestions)
            m_recent.clear();
        m_recent.append({key, 0});
        index = m_recent.size() - 1;
    }
    Seen &seen = m_recent[index];
    const int decline = negative(flags);
    // With MaxRepeats at 10, the first ten answers are affirmative and the eleventh declines. A
    // box with neither Cancel nor No has decline 0 and goes on getting its affirmative button.
    if (seen.count >= MaxRepeats && decline != 0) {
        m_recent.clear();
        return {decline, true};
    }
    ++seen.count;
    return {MessageFlags::affirmative(flags), false};
}

QString AutoAnswer::refusalNote()
{
    return QStringLiteral("(the same question came %1 times; the fault persists, so the run stops here)")
        .arg(MaxRepeats + 1);
}
