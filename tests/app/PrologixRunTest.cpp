// The whole program through a real TCP socket: one process serves the simulated bench as a
// Prologix-style adapter, another runs the full sequence through its adapter back end.
#include "prologix/FakeAdapter.h"
#include "support/SequenceRun.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Passes the built binary to the shared helper. The leading :: names the global function directly,
// not this one of the same name.
SequenceRun runSequence(const QTemporaryDir &home, const QStringList &extra)
{
    return ::runSequence(OSVANTI_PV_BINARY, home, extra);
}

// The served bench, on a free loopback port it names on its first line.
struct Server
{
    QProcess process;
    // Stays 0 when no line arrives within 30 seconds or the line does not end in a colon and
    // digits, because toInt() of an empty capture is 0. Tests must check it before building an
    // address from it.
    int port = 0;

    Server(const QTemporaryDir &home, const QString &profile, const QString &speed)
    {
        process.setProcessEnvironment(environmentIn(home));
        process.start(OSVANTI_PV_BINARY, {"--serve", "prologix:0", "--bench", "sim:" + profile, "--speed", speed});
        if (process.waitForReadyRead(30000)) {
            static const QRegularExpression named(QStringLiteral(":(\\d+)\\s*$"));
            port = named.match(QString::fromUtf8(process.readLine())).captured(1).toInt();
        }
    }
    // Asks the server to end, and kills it if it is still there after 5 seconds, so that no test
    // leaves a listening process behind even when an assertion returns early.
    ~Server()
    {
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    }
};

TEST(ProgramOverAdapter, FullSequenceThroughTheServedBenchGivesTheSameRows)
{
    const QString speed = QStringLiteral("500");
    for (const char *profile : {"auto", "manual"}) {
        SCOPED_TRACE(profile);
        QTemporaryDir directHome;
        const SequenceRun direct = runSequence(directHome, {"--bench", QStringLiteral("sim:") + profile});
        // The direct run is the yardstick for the served one. If it failed, two equal failures
        // would pass the comparison below, so the test stops here.
        ASSERT_EQ(direct.exitCode, 0) << direct.lines.join('\n').toStdString();

        // Declared before the server, so it is destroyed after it: the serving process has ended
        // before its settings and data folders are removed.
        QTemporaryDir servedHome;
        Server server(servedHome, QLatin1String(profile), speed);
        // With port 0 the client would have no bench to reach, and its failure would hide the
        // server's own message, which is shown here.
        ASSERT_GT(server.port, 0) << server.process.readAllStandardError().toStdString();
        const SequenceRun served = runSequence(
            servedHome, {"--bench", QStringLiteral("prologix:127.0.0.1:%1").arg(server.port), "--speed", speed});
        EXPECT_EQ(served.exitCode, 0) << served.lines.join('\n').toStdString();
        EXPECT_TRUE(served.lines.join(QLatin1Char('\n')).contains("Full Sequence Passed.")) << served.lines.join('\n').toStdString();
        // As text, so that a difference shows as a diff of lines.
        EXPECT_EQ(served.lines.join('\n').toStdString(), direct.lines.join('\n').toStdString());
    }
}

// Nothing is expected to listen on port 1 of the loopback address, so the connection fails. The
// program has to report that as a start-up error with an exit status of its own.
TEST(ProgramOverAdapter, AnAdapterThatIsNotThereEndsAtTheBusStartUp)
{
    QTemporaryDir home;
    const SequenceRun run = runSequence(home, {"--bench", "prologix:127.0.0.1:1"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.exitCode, -2); // no crash
    const QString out = run.lines.join('\n');
    EXPECT_TRUE(out.contains("GPIB adapter at 127.0.0.1:1 could not be reached")) << out.toStdString();
    EXPECT_TRUE(out.contains("Initialization Error")) << out.toStdString();
}

TEST(ProgramOverAdapter, APeerThatStreamsBytesEndsTheStartUpNamingIt)
{
    // A service on a mistyped port that pours out bytes without a line end.
    FakeAdapter streamer([](const QByteArray &) { return FakeAnswer{{}, 0, false, true}; });
    QTemporaryDir home;
    const QString where = QStringLiteral("127.0.0.1:%1").arg(streamer.port());
    // The stream never ends, so a reader waiting for a line end would wait for good. The minute's
    // limit shows that the start-up gives up by itself, and the message checked below gives 64 KiB
    // as the point where it does.
    QElapsedTimer timer;
    timer.start();
    const SequenceRun run = runSequence(home, {"--bench", "prologix:" + where});
    EXPECT_LT(timer.elapsed(), 60000);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.exitCode, -2); // no crash
    const QString out = run.lines.join('\n');
    EXPECT_TRUE(out.contains("GPIB Driver")) << out.toStdString();
    EXPECT_TRUE(out.contains("no Prologix-style adapter at " + where + ": it sent 64 KiB without a line end"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("Initialization Error")) << out.toStdString();
}

TEST(ProgramOverAdapter, ServingRefusesWhatItCannotServe)
{
    QTemporaryDir home;
    // One mistake in each: a port that is no number, a scheme other than prologix, a port above
    // 65535, a bench that is not simulated, and a simulated profile that does not exist.
    const QStringList misuses[] = {
        {"--serve", "prologix:port"},
        {"--serve", "gpib:5000"},
        {"--serve", "prologix:99999"},
        {"--serve", "prologix:0", "--bench", "gpib"},
        {"--serve", "prologix:0", "--bench", "sim:nowhere"},
    };
    for (const QStringList &arguments : misuses) {
        QProcess process;
        process.setProcessEnvironment(environmentIn(home));
        process.start(OSVANTI_PV_BINARY, arguments);
        // A misuse that was accepted would start serving and not return, so it shows up here as a
        // time-out.
        ASSERT_TRUE(process.waitForFinished(30000)) << arguments.join(' ').toStdString();
        EXPECT_EQ(process.exitCode(), 2) << arguments.join(' ').toStdString();
        EXPECT_FALSE(process.readAllStandardError().isEmpty());
    }
}

} // namespace
