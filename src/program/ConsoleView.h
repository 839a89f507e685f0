#pragma once

#include "station/RecordingView.h"

#include <QString>

#include <cstdio>

// The main view of the console front end: the display's lines go to standard output as they come,
// and so do the title and the oscilloscope's label when they are set, so the transcript can be filed
// as a report. The console has no panel to uncover: showing or hiding the status panel prints it.
// The lines go into the standard library's buffer of the stream, not to the system one by one: the
// buffer is written at each question (the console operator flushes the same stream) and at the end.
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
    void write(const QString &text);

    FILE *m_out;
};
