// A full sequence through the served Prologix-style adapter that is lost mid-run: killed (its
// connection dropped) or stopped (its connection open, nothing answered). Either is said once, with
// the adapter and the cause; the run ends at once, saying the bus was lost, with no row failed for it
// and no prompt per call.
#include "support/SequenceRun.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(ProgramOverLostAdapter, ADroppedOrSilentAdapterIsSaidOnceAndEndsTheRun)
{
    struct Case
    {
        const char *what;
        int signal;
        const char *cause; // the system's words for a dropped connection vary (closed, reset)
    };
    for (const Case &c : {Case{"dropped", SIGKILL, ""},
                          Case{"silent", SIGSTOP, "the adapter stopped answering (no answer to \"++ver\" within"}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        QProcess served;
        served.setProcessEnvironment(environmentIn(home));
        served.start(OSVANTI_PV_BINARY, {"--serve", "prologix:0", "--bench", "sim:auto", "--speed", "50"});
        ASSERT_TRUE(served.waitForReadyRead(30000));
        static const QRegularExpression named(QStringLiteral(":(\\d+)\\s*$"));
        const QString port = named.match(QString::fromUtf8(served.readLine())).captured(1);
        ASSERT_FALSE(port.isEmpty());

        QProcess run;
        run.setProcessEnvironment(environmentIn(home));
        run.start(OSVANTI_PV_BINARY,
                  {"--console", "--run", "FSeq", "--yes", "--bench", "prologix:127.0.0.1:" + port, "--speed", "50"});
        run.closeWriteChannel();
        QByteArray out = outputUntil(run, "PASS\n");
        ASSERT_TRUE(out.contains("PASS\n")) << out.toStdString();
        ::kill(static_cast<pid_t>(served.processId()), c.signal);
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(run.waitForFinished(60000));
        EXPECT_LT(timer.elapsed(), 15000);
        out += run.readAllStandardOutput();
        if (c.signal == SIGSTOP)
            ::kill(static_cast<pid_t>(served.processId()), SIGKILL);
        served.waitForFinished();

        const QString text = QString::fromUtf8(out);
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(run.exitCode(), 0);
        const QString lost = QStringLiteral("The connection to the GPIB adapter at 127.0.0.1:%1 was lost: ").arg(port);
        EXPECT_EQ(text.count(lost), 1) << text.toStdString();
        EXPECT_TRUE(text.contains(lost + QLatin1String(c.cause))) << text.toStdString();
        EXPECT_TRUE(text.contains("TEST SEQUENCE ENDED: THE GPIB BUS WAS LOST.")) << text.toStdString();
        EXPECT_FALSE(text.contains("TERMINATED BY OPERATOR")) << text.toStdString();
        EXPECT_FALSE(text.contains("GPIB ERROR")) << text.toStdString();
        EXPECT_FALSE(text.contains("continue?")) << text.toStdString();
        EXPECT_FALSE(text.contains(QRegularExpression("\\sFAIL\\s*$", QRegularExpression::MultilineOption)))
            << text.toStdString();
    }
}

} // namespace
