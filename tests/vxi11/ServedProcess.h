#pragma once

// The program serving the simulated bench (--serve) in a process of its own: ready once it has named
// itself on its first line, ended by SIGTERM (a gateway unregisters itself from rpcbind first).
#include "support/SequenceRun.h"

#include <QProcess>
#include <QTemporaryDir>

struct ServedProcess
{
    QProcess process;
    bool ready = false;

    ServedProcess(const QTemporaryDir &home, const QStringList &arguments, const QString &readyText)
    {
        process.setProcessEnvironment(environmentIn(home));
        process.start(OSVANTI_PV_BINARY, arguments);
        if (process.waitForReadyRead(30000))
            ready = QString::fromUtf8(process.readLine()).contains(readyText);
    }
    ~ServedProcess()
    {
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    }
};

// The served VXI-11 gateway of a profile, at a speed.
struct Gateway : ServedProcess
{
    Gateway(const QTemporaryDir &home, const QString &profile, const QString &speed)
        : ServedProcess(home, {"--serve", "vxi11", "--bench", "sim:" + profile, "--speed", speed},
                        QStringLiteral("VXI-11 gateway"))
    {
    }
};
