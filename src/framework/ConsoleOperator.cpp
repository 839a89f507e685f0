/*
 * Shows a message box as text and turns the reply into the result code of one of its buttons. ask
 * prints the title, text and captions and works out which button has the focus. Then either
 * m_autoAnswer decides, or readAnswer reads lines until one fits, with the focused button as its
 * fallback.
 */
#include "framework/ConsoleOperator.h"

#include "framework/MessageFlags.h"

#include <QStringList>

ConsoleOperator::ConsoleOperator(bool answerYes, FILE *in, FILE *out)
    : m_answerYes(answerYes)
    , m_in(in, QIODevice::ReadOnly)
    , m_out(out, QIODevice::WriteOnly)
{
}

int ConsoleOperator::ask(const QString &text, int flags, const QString &title)
{
    const QStringList captions = MessageFlags::buttonCaptions(MessageFlags::buttonSet(flags));
    // The focused button: the default button of the flags, else the rightmost one.
    const int defaultButton = MessageFlags::defaultButton(flags);
    // Buttons count from the right, starting at 0. With three captions, default button 1 gives
    // index 3 - 1 - 1 = 1, the middle one, and 2 gives index 0; 0 or a number out of range gives
    // index 2, the rightmost.
    const qsizetype focused = defaultButton >= 1 && defaultButton < captions.size()
                                  ? captions.size() - 1 - defaultButton
                                  : captions.size() - 1;
    const int fallback = MessageFlags::resultOfCaption(captions[focused]);

    m_out << "\n[" << title.trimmed() << MessageFlags::iconMarker(MessageFlags::iconGroup(flags)) << "]\n";
    // Line ends are made uniform first, so no carriage return is left at the end of a printed
    // line.
    for (const QString &line : QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n')))
        m_out << "  " << line << '\n';
    QStringList shown;
    for (const QString &caption : captions)
        shown.append(QLatin1Char('[') + caption + QLatin1Char(']'));
    m_out << "  " << shown.join(QLatin1Char(' '));

    if (m_answerYes) {
        const AutoAnswer::Answer answer = m_autoAnswer.answer(text, flags, title);
        m_out << " -> " << captionOf(captions, answer.code);
        if (answer.refused)
            m_out << "  " << AutoAnswer::refusalNote();
        m_out << '\n';
        m_out.flush();
        return answer.code;
    }
    m_out << " ? ";
    m_out.flush();
    return readAnswer(captions, fallback);
}

// Falls back to the first caption when no button has this code, so the list must not be empty.
QString ConsoleOperator::captionOf(const QStringList &captions, int code)
{
    for (const QString &caption : captions)
        if (MessageFlags::resultOfCaption(caption) == code)
            return caption;
    return captions.first();
}

int ConsoleOperator::readAnswer(const QStringList &captions, int fallback)
{
    for (;;) {
        QString line;
        // A closed input can never supply a valid answer, so the focused button is taken instead
        // of asking again without end.
        if (!m_in.readLineInto(&line)) {
            m_out << "(end of input)\n";
            m_out.flush();
            return fallback;
        }
        line = line.trimmed();
        if (line.isEmpty())
            return fallback;
        // A beginning is enough, in either case: "c" picks Cancel. Where two captions begin alike,
        // the one further left wins.
        for (const QString &caption : captions)
            if (caption.startsWith(line, Qt::CaseInsensitive))
                return MessageFlags::resultOfCaption(caption);
        m_out << "  Answer with one of: " << captions.join(QStringLiteral(", ")) << " ? ";
        m_out.flush();
    }
}

void ConsoleOperator::info(const QString &text)
{
    if (text.isEmpty())
        return;
    // A leading "+" is dropped from the printed text.
    m_out << "  (" << (text.startsWith(QLatin1Char('+')) ? text.mid(1) : text) << ")\n";
    m_out.flush();
}
