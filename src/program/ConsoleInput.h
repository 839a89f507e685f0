#pragma once

#include <QString>

#include <atomic>
#include <cstdio>
#include <optional>

// The console front end's one way of reading standard input: the operator's answers, the forms' fields
// and the command loop all take their lines through it. It keeps no read-ahead of its own (the stream's
// one buffer holds it), so answers piped all at once each reach the question they were written for.
class ConsoleInput
{
public:
    explicit ConsoleInput(FILE *in = stdin, FILE *messages = stderr);

    // The next line without its line end, or nothing at the end of the input. A line longer than
    // LongestLine is refused whole with a message, and the next line is read instead: a cut line could
    // mean something else (a query that lost its "?" becomes a command).
    std::optional<QString> readLine();

    // True when the input is no terminal (answers piped or from a file): the terminal does not show
    // them, so the front end writes each answer into the transcript itself.
    bool isPiped() const;

    // Set while a line is awaited, so a stop asked for meanwhile need not wait for the line.
    void setAwaitFlag(std::atomic<bool> *flag) { m_awaiting = flag; }

    static constexpr qsizetype kLongestLine = 64 * 1024;

private:
    std::optional<QString> readOneLine();

    FILE *m_in;
    FILE *m_messages;
    std::atomic<bool> *m_awaiting = nullptr;
};
