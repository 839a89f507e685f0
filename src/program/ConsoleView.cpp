#include "program/ConsoleView.h"

#include "core/ConsoleText.h"

ConsoleView::ConsoleView(FILE *out)
    : m_out(out)
{
}

void ConsoleView::write(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_out);
}

void ConsoleView::setTitle(const QString &title)
{
    if (title != RecordingView::title())
        write(QStringLiteral("== ") + ConsoleText(title) + QStringLiteral(" ==\n"));
    RecordingView::setTitle(title);
}

void ConsoleView::setScopeLabel(const QString &text)
{
    if (text != scopeLabel())
        write(QStringLiteral("-- ") + ConsoleText(text) + QStringLiteral(" --\n"));
    RecordingView::setScopeLabel(text);
}

void ConsoleView::setDisplayGeometry(int top, int height)
{
    RecordingView::setDisplayGeometry(top, height);
    printStatusPanel();
}

void ConsoleView::printStatusPanel()
{
    QString panel = QStringLiteral("\nTest Status:\n");
    for (const QString &line : statusLines())
        panel += ConsoleText(line) + QLatin1Char('\n');
    panel += QStringLiteral("Pass: %1   Fail: %2   N/A: %3   Log File: %4\n")
                 .arg(countText(0), countText(1), countText(2),
                      logFileLabel().isEmpty() ? QStringLiteral("N/A") : logFileLabel());
    write(panel);
}

void ConsoleView::lineShown(const QString &line)
{
    write(line + QLatin1Char('\n'));
}
