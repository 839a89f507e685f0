#pragma once

#include "station/RecordingView.h"

#include <QIODevice>
#include <QTextStream>

#include <cstdio>

// The main view of the console front end: the display's lines go to standard output as they come,
// and so do the title and the oscilloscope's label when they are set, so the transcript can be filed
// as a report. The console has no panel to uncover: showing or hiding the status panel prints it.
class ConsoleView : public RecordingView
{
public:
    explicit ConsoleView(FILE *out = stdout);
    void setTitle(const QString &title) override;
    void setScopeLabel(const QString &text) override;
    void setDisplayGeometry(int top, int height) override;

    // The status panel as text: the nine verdict lines, the three counts and the log file.
    void printStatusPanel();

protected:
    void lineShown(const QString &line) override;

private:
    QTextStream m_out;
};
