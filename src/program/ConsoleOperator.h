#pragma once

#include "station/AutoAnswer.h"
#include "program/ConsoleInput.h"
#include "station/Operator.h"

#include <QIODevice>
#include <QTextStream>

#include <cstdio>

// The operator of the console front end: prints every message box with its title and buttons and
// reads the answer from standard input. With answerYes every question gets its affirmative button (a
// question that keeps coming back is declined in the end); at the end of the input the box's focused
// button is chosen, as Escape would.
class ConsoleOperator : public Operator
{
public:
    explicit ConsoleOperator(bool answerYes, FILE *in = stdin, FILE *out = stdout);

    int ask(const QString &text, int flags, const QString &title) override;
    void info(const QString &text) override;
    // One line of standard input for a console tool that shares it (the terminal's line mode).
    bool readLine(QString *line);
    // Set while an answer waits for its line (see ConsoleInput).
    void setAwaitFlag(std::atomic<bool> *flag) { m_in.setAwaitFlag(flag); }
    // The rule of --yes; null without it.
    AutoAnswer *autoAnswer() { return m_answerYes ? &m_autoAnswer : nullptr; }

private:
    int readAnswer(const QStringList &captions, int fallback);
    static QString captionOf(const QStringList &captions, int code);

    bool m_answerYes;
    AutoAnswer m_autoAnswer;
    ConsoleInput m_in;
    QTextStream m_out;
};
