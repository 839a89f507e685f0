#pragma once

#include "framework/RecordingView.h"

#include <QIODevice>
#include <QTextStream>

#include <cstdio>

// The main view of the console front end: the display's lines go to standard output as they come.
class ConsoleView : public RecordingView
{
public:
    explicit ConsoleView(FILE *out = stdout);
    void setTitle(const QString &title) override;

protected:
    void lineShown(const QString &line) override;

private:
    QTextStream m_out;
};
