#pragma once

#include "framework/Forms.h"

#include <QIODevice>
#include <QTextStream>

#include <cstdio>

// The program's own windows on the console: the log-file dialog asks its fields on standard input;
// with answerYes it fills them itself (a log named after the date and time, the newest log to open).
class ConsoleForms : public Forms
{
public:
    explicit ConsoleForms(bool answerYes, FILE *in = stdin, FILE *out = stdout);

    void Intro(int) override {}
    void showAbout(Station &station) override;
    LogFileRequest CreateLogFileForm(Station &station) override;
    QString OpenLogFileForm(Station &station, const QString &folder) override;

private:
    QString askLine(const QString &prompt);

    bool m_answerYes;
    QTextStream m_in;
    QTextStream m_out;
};
