#include "station/RecordingView.h"

void RecordingView::setDisplayText(const QString &text)
{
    m_lines = text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
    for (const QString &line : std::as_const(m_lines))
        lineShown(line);
}

void RecordingView::appendDisplayLine(const QString &line)
{
    // An empty display takes the line as its whole text.
    if (displayIsEmpty())
        m_lines.clear();
    m_lines.append(line);
    lineShown(line);
}
