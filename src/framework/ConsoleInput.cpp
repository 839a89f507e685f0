/*
 * Reads one line at a time from a C stream and tells whether that stream is a terminal.
 */
#include "framework/ConsoleInput.h"

#include <QByteArray>

#include <unistd.h>

ConsoleInput::ConsoleInput(FILE *in)
    : m_in(in)
{
}

std::optional<QString> ConsoleInput::readLine()
{
    QByteArray line;
    bool any = false;
    for (int c = std::getc(m_in); c != EOF; c = std::getc(m_in)) {
        any = true;
        if (c == '\n')
            break;
        // Bytes beyond the limit are still read but dropped, so the tail of an overlong line is
        // not taken for the next one.
        if (line.size() < LongestLine)
            line.append(static_cast<char>(c));
    }
    // Nothing read at all means end of input; a blank line gives an empty string instead.
    if (!any)
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

bool ConsoleInput::isPiped() const
{
    return isatty(fileno(m_in)) == 0;
}
