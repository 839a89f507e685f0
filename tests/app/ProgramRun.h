#pragma once

// Runs the real program binary, with settings and data folders of its own, and collects what it said.
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <utility>

struct ProgramRun
{
    int exitCode = -1; // -1: killed after the time-out (a hang); -2: crashed
    QString out;
    QString err;
};

using Environment = QList<std::pair<QString, QString>>;

// A shell line run before the program replaces the shell (for example "ulimit -f 8", a disk that is
// full after 8 KiB); empty for none.
struct Launch
{
    QString shellLine;
};

// The first value a query gives in an SQLite database (a run's results database), "(nothing)" without one.
inline QString storedValue(const QString &databasePath, const QString &sql)
{
    QString value = QStringLiteral("(nothing)");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(databasePath);
        QSqlQuery q(db);
        if (db.open() && q.exec(sql) && q.next())
            value = q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return value;
}

// The environment of a program run with home's config/ and data/ folders, on no screen.
inline QProcessEnvironment programEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// The window's settings under home with the splash window skipped, so a window run starts at once.
inline bool writeSkipSplash(const QString &home)
{
    QDir().mkpath(home + "/config/Osvanti");
    QFile settings(home + "/config/Osvanti/Osvanti PV.ini");
    return settings.open(QIODevice::WriteOnly) && settings.write("[Settings]\nSkipSplash=1\n") > 0;
}

// Runs program (the build's own or another copy, such as one unpacked from the package). home holds the
// run's config/ and data/ folders; a temporary one when none is given. Extra environment variables may be
// given (XDG_CONFIG_HOME and XDG_DATA_HOME among them replace the private ones).
inline ProgramRun runProgramFile(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                                 const QString &home = {}, int timeoutMs = 120000, const Environment &environment = {},
                                 const Launch &launch = {})
{
    QTemporaryDir temporary;
    const QString folder = home.isEmpty() ? temporary.path() : home;
    QProcess process;
    QProcessEnvironment env = programEnvironment(folder);
    // In a sanitizer build the window's font library leaks at exit, which would change the exit status.
    env.insert("LSAN_OPTIONS", "suppressions=" OSVANTI_TEST_DATA "/lsan.supp");
    for (const auto &[name, value] : environment)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    if (launch.shellLine.isEmpty())
        process.start(program, arguments);
    else
        process.start("/bin/sh", QStringList{"-c", launch.shellLine + "; exec \"$0\" \"$@\"", program} + arguments);
    process.write(input);
    process.closeWriteChannel();
    ProgramRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

#ifdef OSVANTI_PV_BINARY
inline ProgramRun runProgram(const QStringList &arguments, const QByteArray &input = {}, const QString &home = {},
                             int timeoutMs = 120000, const Environment &environment = {},
                             const Launch &launch = {})
{
    return runProgramFile(OSVANTI_PV_BINARY, arguments, input, home, timeoutMs, environment, launch);
}

inline ProgramRun runProgram(const QStringList &arguments, const QByteArray &input, const Environment &environment)
{
    return runProgram(arguments, input, QString(), 120000, environment);
}
#endif
