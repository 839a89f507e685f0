/*
 * Shows each message box as text and turns the reply into the result code of one of its buttons.
 * Typed replies are matched against the captions the flags give, and the question is repeated
 * until a reply fits, is empty, or the input ends. The output is flushed before each wait, so the
 * prompt can be seen while the read blocks.
 */
#include "program/ConsoleOperator.h"

#include "core/ConsoleText.h"
#include "core/MessageFlags.h"

#include <QStringList>

ConsoleOperator::ConsoleOperator(bool answerYes, FILE *in, FILE *out)
    : m_answerYes(answerYes)
    , m_in(in)
    , m_out(out, QIODevice::WriteOnly)
{
}

int ConsoleOperator::ask(const QString &text, int flags, const QString &title)
{
    const QStringList captions = MessageFlags::buttonCaptions(MessageFlags::buttonSet(flags));
    // The focused button: the default button of the flags, else the rightmost one.
    const int defaultButton = MessageFlags::defaultButton(flags);
    // The default number counts leftwards from the rightmost button: with three captions, 1 gives
    // index 1 and 2 gives index 0, while 0 or 3 falls back to index 2. The caption list must not
    // be empty, or the index would be -1.
    const qsizetype focused = defaultButton >= 1 && defaultButton < captions.size()
                                  ? captions.size() - 1 - defaultButton
                                  : captions.size() - 1;
    const int fallback = MessageFlags::resultOfCaption(captions[focused]);

    m_out << "\n[" << ConsoleText(title.trimmed()) << MessageFlags::iconMarker(MessageFlags::iconGroup(flags)) << "]\n";
    for (const QString &line : QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n')))
        m_out << "  " << ConsoleText(line) << '\n';
    QStringList shown;
    for (const QString &caption : captions)
        shown.append(QLatin1Char('[') + caption + QLatin1Char(']'));
    m_out << "  " << shown.join(QLatin1Char(' '));

    if (m_answerYes) {
        const AutoAnswer::Answer answer = m_autoAnswer.answer(text, flags, title);
        m_out << " -> " << captionOf(captions, answer.code);
        if (answer.refused)
            m_out << "  " << AutoAnswer::refusalNote();
        if (answer.kept)
            m_out << "  " << AutoAnswer::keptNote();
        m_out << '\n';
        m_out.flush();
        m_autoAnswer.shown(answer);
        return answer.code;
    }
    m_out << " ? ";
    m_out.flush();
    return readAnswer(captions, fallback);
}

QString ConsoleOperator::captionOf(const QStringList &captions, int code)
{
    // The match is for display only: a code that no caption yields prints the first caption, but
    // ask() still returns the code itself.
    for (const QString &caption : captions)
        if (MessageFlags::resultOfCaption(caption) == code)
            return caption;
    return captions.first();
}

int ConsoleOperator::readAnswer(const QStringList &captions, int fallback)
{
    for (;;) {
        const std::optional<QString> read = m_in.readLine();
        if (!read) {
            m_out << "(end of input)\n";
            m_out.flush();
            return fallback;
        }
        const QString line = read->trimmed();
        if (m_in.isPiped())
            m_out << line << '\n';
        // This test must come before the prefix search, because every caption starts with an empty
        // string and the first button would win instead of the focused one.
        if (line.isEmpty())
            return fallback;
        for (const QString &caption : captions)
            if (caption.startsWith(line, Qt::CaseInsensitive))
                return MessageFlags::resultOfCaption(caption);
        m_out << "  Answer with one of: " << captions.join(QStringLiteral(", ")) << " ? ";
        m_out.flush();
    }
}

bool ConsoleOperator::readLine(QString *line)
{
    // At the end of the input the caller's string is left untouched, so only the return value
    // tells that from an empty line.
    const std::optional<QString> read = m_in.readLine();
    if (read)
        *line = *read;
    return read.has_value();
}

void ConsoleOperator::info(const QString &text)
{
    if (text.isEmpty())
        return;
    m_out << "  (" << ConsoleText(text.startsWith(QLatin1Char('+')) ? text.mid(1) : text) << ")\n";
    m_out.flush();
}
