/*
 * Prints title changes and display lines, flushing after each.
 */
#include "framework/ConsoleView.h"

ConsoleView::ConsoleView(FILE *out)
    : m_out(out, QIODevice::WriteOnly)
{
}

void ConsoleView::setTitle(const QString &title)
{
    // Needs the title from before this call, so the base class is given the new one last.
    if (title != RecordingView::title()) {
        m_out << "== " << title << " ==\n";
        m_out.flush();
    }
    RecordingView::setTitle(title);
}

void ConsoleView::lineShown(const QString &line)
{
    m_out << line << '\n';
    m_out.flush();
}
