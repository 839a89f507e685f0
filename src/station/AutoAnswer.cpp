/*
 * Picks the button for each question put to an absent operator and supplies the names the log-file
 * dialogs need. An answer is chosen from the question's text, its flags and a short memory of
 * recent questions, so calls to answer() depend on those before them. The caller then hands the
 * answer to shown(), which is what sets off the handler for kept results.
 */
#include "station/AutoAnswer.h"

#include "core/MessageFlags.h"

#include <QDir>
#include <QFileInfo>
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

// The questions whose Yes overwrites or deletes stored results.
constexpr QLatin1String kDestructiveQuestions[] = {
    QLatin1String("Do you want to overwrite it ?"),
};

} // namespace

AutoAnswer::Answer AutoAnswer::answer(const QString &text, int flags, const QString &title)
{
    // Title and flags are part of the key, so the same text with other buttons is counted apart.
    const QString key = title + QLatin1Char('\x1f') + QString::number(flags) + QLatin1Char('\x1f') + text;
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_recent.size(); ++i)
        if (m_recent.at(i).key == key)
            index = i;
    if (index < 0) {
        // A fourth distinct question empties the list, so the earlier ones start again from zero.
        if (m_recent.size() == kLoopQuestions)
            m_recent.clear();
        m_recent.append({key, 0});
        index = m_recent.size() - 1;
    }
    Seen &seen = m_recent[index];
    const int decline = negative(flags);
    // Tested before the count, so a kept answer never adds to it. A box with no way to decline
    // still gets its affirmative button.
    if (!m_overwrite && decline != 0 && destroysResults(text))
        return {decline, false, true};
    // Ten affirmative answers bring the count to 10 and the eleventh asking is declined. Clearing
    // the list invalidates seen, which must not be used afterwards.
    if (seen.count >= kMaxRepeats && decline != 0) {
        m_recent.clear();
        return {decline, true};
    }
    ++seen.count;
    return {MessageFlags::affirmative(flags), false};
}

void AutoAnswer::shown(const Answer &answer) const
{
    if (answer.kept && m_keptHandler)
        m_keptHandler();
}

bool AutoAnswer::destroysResults(const QString &text)
{
    // Matches part of the text, case included, so wording around the question does not matter.
    for (const QLatin1String question : kDestructiveQuestions)
        if (text.contains(question))
            return true;
    return false;
}

QString AutoAnswer::keptNote()
{
    return QStringLiteral("(an unattended answer never overwrites stored results; --overwrite allows it)");
}

QString AutoAnswer::refusalNote()
{
    return QStringLiteral("(the same question came %1 times; the fault persists, so the run stops here)")
        .arg(kMaxRepeats + 1);
}

Forms::LogFileRequest AutoAnswer::logFileRequest(const QDateTime &now)
{
    Forms::LogFileRequest request;
    request.LogName = QStringLiteral("PV") + now.toString(QStringLiteral("yyyyMMdd-HHmm"));
    return request;
}

QString AutoAnswer::newestLog(const QString &folder)
{
    // QDir::Time sorts newest first; completeBaseName drops only the last suffix, so "a.b.log"
    // gives "a.b".
    const QFileInfoList logs = QDir(folder).entryInfoList({QStringLiteral("*.log")}, QDir::Files, QDir::Time);
    return logs.isEmpty() ? QString() : logs.first().completeBaseName();
}
