#pragma once

#include "program/ConsoleInput.h"
#include "station/Forms.h"

#include <QIODevice>
#include <QTextStream>

#include <cstdio>
#include <functional>

class DelayedTrigControls;

// The program's own windows on the console: the log-file dialog asks its fields on standard input;
// with answerYes it fills them itself (a log named after the date and time, the newest log to open).
// The delayed-trigger dialog takes one button letter a line; with answerYes it answers Trig'd, and a
// handler (the simulated technician on the simulated bench) may operate it instead.
class ConsoleForms : public Forms
{
public:
    explicit ConsoleForms(bool answerYes, FILE *in = stdin, FILE *out = stdout);

    void Intro(int) override {}
    void showAbout(Station &station) override;
    LogFileRequest CreateLogFileForm(Station &station, const LogFileRequest &typed) override;
    QString OpenLogFileForm(Station &station, const QString &folder) override;
    void DlydTrigManualForm(DelayedTrigControls &dialog) override;
    // Lists the scope's error log, then offers to clear it; with answerYes the offer is declined
    // unless clearing was asked for on the command line.
    void ErrorLogForm(Station &station) override;
    void setClearErrorLog(bool clear) { m_clearErrorLog = clear; }
    // Set while a field waits for its line (see ConsoleInput).
    void setAwaitFlag(std::atomic<bool> *flag) { m_in.setAwaitFlag(flag); }
    void showUtilityAbout(Station &station, const QString &caption, const QString &versionLine) override;
    void openUrl(const QUrl &url) override;

    using DelayedTrigHandler = std::function<void(DelayedTrigControls &)>;
    void setDelayedTrigHandler(DelayedTrigHandler handler) { m_delayedTrigHandler = std::move(handler); }

private:
    QString askLine(const QString &prompt);
    void showDelayedTrig(const DelayedTrigControls &dialog);

    bool m_answerYes;
    ConsoleInput m_in;
    bool m_clearErrorLog = false;
    QTextStream m_out;
    DelayedTrigHandler m_delayedTrigHandler;
};
