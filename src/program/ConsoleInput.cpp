/*
 * Reads lines byte by byte from a C stream and hands them back decoded from the local 8-bit
 * encoding. The public read raises the caller's flag, if one is set, for just the time the inner
 * loop may block.
 */
#include "program/ConsoleInput.h"

#include <QByteArray>

#include <unistd.h>

ConsoleInput::ConsoleInput(FILE *in, FILE *messages)
    : m_in(in)
    , m_messages(messages)
{
}

std::optional<QString> ConsoleInput::readLine()
{
    if (m_awaiting)
        m_awaiting->store(true);
    std::optional<QString> line = readOneLine();
    if (m_awaiting)
        m_awaiting->store(false);
    return line;
}

std::optional<QString> ConsoleInput::readOneLine()
{
    for (;;) {
        QByteArray line;
        bool any = false;
        bool tooLong = false;
        for (int c = std::getc(m_in); c != EOF; c = std::getc(m_in)) {
            any = true;
            if (c == '\n')
                break;
            // One byte beyond the limit is kept, so a line of exactly 65536 bytes ending in a
            // carriage return still passes once that return is chopped.
            if (line.size() < kLongestLine + 1)
                line.append(static_cast<char>(c));
            else
                tooLong = true;
        }
        if (!any)
            return std::nullopt;
        if (line.endsWith('\r'))
            line.chop(1);
        if (!tooLong && line.size() <= kLongestLine)
            return QString::fromLocal8Bit(line);
        std::fprintf(m_messages, "osvanti-pv: an input line longer than %lld bytes was refused; nothing of it was used.\n",
                     static_cast<long long>(kLongestLine));
        std::fflush(m_messages);
    }
}

bool ConsoleInput::isPiped() const
{
    return isatty(fileno(m_in)) == 0;
}
