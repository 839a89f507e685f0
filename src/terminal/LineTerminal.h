#pragma once

#include "terminal/Terminal.h"
#include "terminal/TerminalView.h"

#include <QString>
#include <QTextStream>

#include <functional>

class Station;

// The terminal in line mode for the console: one message per input line to the selected device,
// replies printed with the address prefix (newest last, as a terminal scrolls). Lines that start
// with ":" are the terminal's own commands (":help" lists them). The end of the input closes it.
class LineTerminal : public TerminalView
{
public:
    // Reads one line without its end; false at the end of the input.
    using LineReader = std::function<bool(QString *)>;

    LineTerminal(Station &station, LineReader readLine, FILE *out = stdout);

    // Runs until ":quit" or the end of the input.
    void run();

    static QString commandHelp();

    void refresh() override;
    void setFocus(Focus) override {}
    void setBusy(bool) override {}
    void doEvents() override {}
    QString chooseFile(Dialog kind, const QString &title, const QString &folder, const QString &fileName,
                       const QString &filter) override;
    void openFile(const QString &path) override;
    int SyntaxCheckForm(const QString &caption, int method) override;
    void showAbout() override;
    void incomingAdded(const QString &block) override;

private:
    // False when the line asked to quit.
    bool command(const QString &line);
    void selectAddress(const QString &argument);
    void setSyntax(const QString &argument);
    void print(const QString &text);

    Terminal m_terminal;
    LineReader m_readLine;
    QTextStream m_out;
    QString m_pendingFile;       // the file the next file dialog answers with
    int m_pendingMethod = 0;
    bool m_blinking = false;
};
