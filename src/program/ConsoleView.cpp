/*
 * Prints the title, the scope label and the display lines as they arrive, while the base class
 * keeps their state. Title and label are printed only when they change, so each is compared with
 * the stored value before the base setter overwrites it.
 */
#include "program/ConsoleView.h"

#include "core/ConsoleText.h"

ConsoleView::ConsoleView(FILE *out)
    : m_out(out, QIODevice::WriteOnly)
{
}

void ConsoleView::setTitle(const QString &title)
{
    if (title != RecordingView::title()) {
        m_out << "== " << ConsoleText(title) << " ==\n";
        m_out.flush();
    }
    RecordingView::setTitle(title);
}

void ConsoleView::setScopeLabel(const QString &text)
{
    if (text != scopeLabel()) {
        m_out << "-- " << ConsoleText(text) << " --\n";
        m_out.flush();
    }
    RecordingView::setScopeLabel(text);
}

void ConsoleView::setDisplayGeometry(int top, int height)
{
    // Unlike the title, the panel is printed on each call, even when the geometry is unchanged.
    RecordingView::setDisplayGeometry(top, height);
    printStatusPanel();
}

void ConsoleView::printStatusPanel()
{
    m_out << "\nTest Status:\n";
    for (const QString &line : statusLines())
        m_out << ConsoleText(line) << '\n';
    m_out << "Pass: " << countText(0) << "   Fail: " << countText(1) << "   N/A: " << countText(2)
          << "   Log File: " << (logFileLabel().isEmpty() ? QStringLiteral("N/A") : logFileLabel()) << '\n';
    m_out.flush();
}

void ConsoleView::lineShown(const QString &line)
{
    m_out << line << '\n';
    m_out.flush();
}
