#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <utility>

// The real program binary, run with settings and data folders of its own.
struct ProgramRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program with the arguments and standard input; extra environment variables may be given
// (XDG_CONFIG_HOME and XDG_DATA_HOME among them replace the private ones).
inline ProgramRun runProgram(const QStringList &arguments, const QByteArray &input = {},
                             const QList<std::pair<QString, QString>> &environment = {})
{
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const auto &[name, value] : environment)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    process.start(OSVANTI_PV_BINARY, arguments);
    process.write(input);
    process.closeWriteChannel();
    ProgramRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
