#pragma once

// The whole program run as a process by the tests that need a second one beside it (a served bench):
// a home of its own, the console's full sequence, its lines without those that differ between runs.
// For the test areas built with OSVANTI_PV_BINARY.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

inline QProcessEnvironment environmentIn(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// What a running program printed on standard output until it printed marker (a row graded, say), or
// until timeoutMs passed.
inline QByteArray outputUntil(QProcess &process, const QByteArray &marker, int timeoutMs = 60000)
{
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (!out.contains(marker) && timer.elapsed() < timeoutMs && process.waitForReadyRead(timeoutMs))
        out += process.readAllStandardOutput();
    return out;
}

struct SequenceRun
{
    int exitCode = -1;
    QStringList lines;
};

// --console --run FSeq --yes and the extra arguments; exit code -1 when it did not end within 4 minutes,
// -2 when it crashed.
inline SequenceRun runSequence(const QString &program, const QTemporaryDir &home, const QStringList &extra)
{
    QProcess process;
    process.setProcessEnvironment(environmentIn(home));
    process.start(program, QStringList{"--console", "--run", "FSeq", "--yes"} + extra);
    process.closeWriteChannel();
    SequenceRun run;
    if (!process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    // The log's name and the date are the only lines that may differ between two runs.
    static const QRegularExpression clock(QStringLiteral("^\\s*(Logfile Name|Date & Time):"));
    // The log's default name carries the minute the run began, wherever the name is shown.
    static const QRegularExpression minuteName(QStringLiteral("PV\\d{8}-\\d{4}"));
    for (QString line : QString::fromUtf8(process.readAllStandardOutput()).split('\n'))
        if (!clock.match(line).hasMatch())
            run.lines << line.replace(minuteName, QStringLiteral("PVyyyymmdd-hhmm"));
    return run;
}
