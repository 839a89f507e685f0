#pragma once

#include <QString>

// Everything that asks a person. The window shows message boxes, the console prints them and reads
// the answer, the tests answer from a script.
class Operator
{
public:
    virtual ~Operator() = default;

    // Shows a message with the standard message-box flags; returns the code of the button chosen
    // (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
    virtual int ask(const QString &text, int flags, const QString &title) = 0;

    // The non-modal information note: "" closes it, a leading "+" adds a line.
    virtual void info(const QString &text) = 0;
};
