#pragma once

// The system's rpcbind for the VXI-11 tests: a real portmapper, started when none runs (the tests
// run as root in CI; Debian's package "rpcbind" provides it).
#include "bus/AdapterLink.h"

#include <QFile>
#include <QProcess>
#include <QString>

#include <chrono>
#include <thread>

inline bool RpcbindAnswers()
{
    AdapterLink link;
    QString error;
    return link.connectTcp(QStringLiteral("127.0.0.1"), 111, 1.0, &error);
}

// True when rpcbind answers on 127.0.0.1:111, starting it first where it does not; *error says why not.
inline bool EnsureRpcbind(QString *error)
{
    if (RpcbindAnswers())
        return true;
    QString program;
    for (const char *candidate : {"/usr/sbin/rpcbind", "/sbin/rpcbind"})
        if (QFile::exists(QLatin1String(candidate)))
            program = QLatin1String(candidate);
    if (program.isEmpty()) {
        *error = QStringLiteral("rpcbind is not installed (Debian: apt install rpcbind)");
        return false;
    }
    // rpcbind goes into the background itself; -w keeps registrations across a restart.
    QProcess::execute(program, {QStringLiteral("-w")});
    for (int i = 0; i < 50; ++i) {
        if (RpcbindAnswers())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    *error = QStringLiteral("%1 did not start (the tests start it as root)").arg(program);
    return false;
}

#define REQUIRE_RPCBIND()                                                                                              \
    do {                                                                                                               \
        QString rpcbindError;                                                                                          \
        ASSERT_TRUE(EnsureRpcbind(&rpcbindError)) << rpcbindError.toStdString();                                       \
    } while (false)
