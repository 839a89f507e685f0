#pragma once

#include "support/SimStation.h"

#include "bus/BusStartup.h"
#include "core/Settings.h"
#include "sim/SimDevice.h"
#include "terminal/Terminal.h"
#include "terminal/TerminalOptions.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalView.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>

#include <deque>
#include <memory>

// An instrument that answers every message with a set reply; with idnOnly it answers "*IDN?" and
// nothing else, as an IEEE 488.2 device that does not know "ID?".
class ReplyDevice : public SimDevice
{
public:
    explicit ReplyDevice(QByteArray answer, bool idnOnly = false)
        : m_answer(std::move(answer))
        , m_idnOnly(idnOnly)
    {
    }
    QByteArray m_answer;

protected:
    void receive(const QByteArray &message) override
    {
        const QByteArray text = message.trimmed();
        if (m_idnOnly && text != "*IDN?")
            return;
        reply(m_answer);
    }

private:
    bool m_idnOnly;
};

// A terminal front end that answers the dialogs from a script and records what the terminal asked.
class ScriptedTerminalView : public TerminalView
{
public:
    void refresh() override { ++refreshes; }
    void setFocus(Focus f) override { focus.push_back(f); }
    void setBusy(bool b) override { busy = b; }
    void doEvents() override {}
    QString chooseFile(Dialog, const QString &title, const QString &folder, const QString &fileName,
                       const QString &) override
    {
        dialogs.append(title + QLatin1Char('|') + folder + QLatin1Char('|') + fileName);
        if (files.empty())
            return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
    void openFile(const QString &path) override { opened.append(path); }
    int SyntaxCheckForm(const QString &caption, int) override
    {
        syntaxCaptions.append(caption);
        return method;
    }
    void showAbout() override {}
    void incomingAdded(const QString &block) override { blocks.append(block); }

    int refreshes = 0;
    std::deque<Focus> focus;
    bool busy = false;
    std::deque<QString> files;
    QStringList dialogs;
    QStringList opened;
    QStringList syntaxCaptions;
    QStringList blocks;
    int method = 0;
};

// A simulated bus with the given devices (address, device), started as the program starts it, and
// the terminal's settings and folder of a first run.
class TerminalBench
{
public:
    explicit TerminalBench(const QList<QPair<int, std::shared_ptr<SimDevice>>> &devices)
    {
        for (TerminalOption o : {TerminalOption::ID, TerminalOption::IDN, TerminalOption::FindMatching,
                                 TerminalOption::Caps, TerminalOption::AllowMultiple, TerminalOption::AddCR,
                                 TerminalOption::AddLF, TerminalOption::SelectNext, TerminalOption::AutoClear,
                                 TerminalOption::SendToFile})
            DeleteSetting(QStringLiteral("Baltrix"), QStringLiteral("Settings"), TerminalOptions::key(o));
        DeleteSetting(QStringLiteral("Baltrix"), QStringLiteral("Settings"), QStringLiteral("SelectedDataFolder"));
        QDir(folder()).removeRecursively();
        for (const auto &d : devices)
            sim.bus().attach(d.first, d.second);
        InitBus(sim.station());
    }

    static QString folder()
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Baltrix"));
    }

    // Opens the terminal: load and first activation.
    Terminal &open()
    {
        terminal = std::make_unique<Terminal>(sim.station(), view);
        TerminalLoad(*terminal);
        TerminalFirstActivate(*terminal);
        return *terminal;
    }

    // Types a text into the outgoing box and sends it.
    void send(const QString &text);

    SimStation sim;
    ScriptedTerminalView view;
    std::unique_ptr<Terminal> terminal;
};
