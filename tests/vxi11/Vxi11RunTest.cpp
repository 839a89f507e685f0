// The whole program through the system's rpcbind and real sockets: one process serves the simulated
// bench as a VXI-11 gateway; the program's own back end and PyVISA (with pyvisa-py, Debian's packages)
// talk to it as to a LAN/GPIB gateway.
#include "support/SequenceRun.h"
#include "vxi11/GatewayClient.h"
#include "vxi11/ServedProcess.h"
#include "vxi11/Rpcbind.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <rpc/rpc.h>
// After rpc.h, which it needs.
#include <rpc/pmap_clnt.h>

namespace {

// Fixes the program to run; the leading :: picks the shared helper of the same name, which takes
// the program as its first argument.
SequenceRun runSequence(const QTemporaryDir &home, const QStringList &extra)
{
    return ::runSequence(OSVANTI_PV_BINARY, home, extra);
}

class ProgramOverVxi11 : public ::testing::Test
{
protected:
    // Fatal, so that no process is started when there is no portmapper to register with.
    void SetUp() override { REQUIRE_RPCBIND(); }
};

// Runs the sequence on the simulated bench directly, then through a gateway serving the same
// profile, and compares the two outputs line for line. The direct run is the reference, so no
// expected rows are written down here.
TEST_F(ProgramOverVxi11, FullSequenceThroughTheServedGatewayGivesTheSameRows)
{
    const QString speed = QStringLiteral("500");
    for (const char *profile : {"auto", "manual"}) {
        SCOPED_TRACE(profile);
        // A home of its own for each run, so that nothing the direct run stores can influence the
        // served one.
        QTemporaryDir directHome;
        const SequenceRun direct = runSequence(directHome, {"--bench", QStringLiteral("sim:") + profile});
        ASSERT_EQ(direct.exitCode, 0) << direct.lines.join('\n').toStdString();

        QTemporaryDir servedHome;
        // The gateway and the run that uses it get the same speed. The object ends with each
        // round, which stops this gateway before the next profile's one registers.
        Gateway gateway(servedHome, QLatin1String(profile), speed);
        ASSERT_TRUE(gateway.ready) << gateway.process.readAllStandardError().toStdString();
        const SequenceRun served = runSequence(servedHome, {"--bench", "vxi11:127.0.0.1", "--speed", speed});
        // Not fatal, so that a failed run still shows its differences from the direct one below.
        EXPECT_EQ(served.exitCode, 0) << served.lines.join('\n').toStdString();
        EXPECT_TRUE(served.lines.join('\n').contains("Full Sequence Passed.")) << served.lines.join('\n').toStdString();
        // As text, so that a difference shows as a diff of lines.
        EXPECT_EQ(served.lines.join('\n').toStdString(), direct.lines.join('\n').toStdString());
    }
}

// A second client keeps competing for one instrument during a whole run; the rows must come out as
// if it were not there.
TEST_F(ProgramOverVxi11, AnotherClientAskingTheScopeDuringARunWaitsForTheLock)
{
    const QString speed = QStringLiteral("500");
    QTemporaryDir directHome;
    const SequenceRun direct = runSequence(directHome, {"--bench", "sim:auto"});
    ASSERT_EQ(direct.exitCode, 0) << direct.lines.join('\n').toStdString();

    QTemporaryDir servedHome;
    Gateway gateway(servedHome, QStringLiteral("auto"), speed);
    ASSERT_TRUE(gateway.ready) << gateway.process.readAllStandardError().toStdString();
    QString error;
    const auto port = PortmapperLookup("127.0.0.1", Vxi11Driver::kProgram, Vxi11Driver::kVersion, 2.0, &error);
    // Two checks: the lookup itself may fail, or it may succeed with port 0 because the program is
    // not registered.
    ASSERT_TRUE(port && *port) << error.toStdString();
    // A second client asks the scope "ID?" every 0.2 s, waiting up to 0.1 s for its lock each time.
    std::atomic<bool> asking{true};
    // Written by the asking thread and read here, hence atomic.
    std::atomic<int> answered{0};
    std::atomic<int> refused{0};
    std::thread other([&] {
        // Created inside the thread, so the RPC handle is used by that thread alone.
        RawClient client(static_cast<quint16>(*port));
        const long lid = client.link("gpib0,1", false).lid;
        while (asking) {
            Device_LockParms lock{lid, 0x01, 100};
            Device_Error locked{-1};
            // Made through call() directly for a bound of 2 s; lock() would allow 3.1 s for the
            // same 100 ms wait.
            client.call(device_lock, xdr_Device_LockParms, &lock, xdr_Device_Error, &locked, 2.0);
            // The steps run in order and stop at the first failure, so nothing is written without
            // the lock. A round counts as refused whichever step failed.
            if (locked.error == 0 && client.write(lid, "ID?") == 0 && client.read(lid, 1000) == 0)
                ++answered;
            else
                ++refused;
            // Only a granted lock is given back; keeping it would shut the run out of the scope.
            if (locked.error == 0)
                client.unlock(lid);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    const SequenceRun served = runSequence(servedHome, {"--bench", "vxi11:127.0.0.1", "--speed", speed});
    // The thread is stopped and joined before the results are checked: leaving the test with it
    // still joinable would end the whole program.
    asking = false;
    other.join();
    EXPECT_EQ(served.exitCode, 0) << served.lines.join('\n').toStdString();
    // A refused round takes about 0.3 s, 0.1 waiting and 0.2 sleeping, so six of them need the run
    // to hold the lock for roughly 1.8 s.
    EXPECT_EQ(served.lines.join('\n').toStdString(), direct.lines.join('\n').toStdString());
    // The other client was refused the lock (after its 0.1 s wait) for as long as the run held it.
    EXPECT_GT(refused.load(), 5);
}

// Debian's Python with its pyvisa and pyvisa-py, not another interpreter earlier in the PATH.
const char *const kPython = "/usr/bin/python3";

// An independent VXI-11 client, so an error that the program's back end and its gateway share
// would show here.
TEST_F(ProgramOverVxi11, PyVisaTalksToTheServedGateway)
{
    QTemporaryDir home;
    Gateway gateway(home, QStringLiteral("auto"), QStringLiteral("1"));
    ASSERT_TRUE(gateway.ready) << gateway.process.readAllStandardError().toStdString();
    // Each line printed starts with a label that the checks below look for. The scale is taken
    // from the last word of the answer, so it does not matter whether a header comes before it.
    const char *script = R"(
import pyvisa
rm = pyvisa.ResourceManager('@py')
scope = rm.open_resource('TCPIP0::127.0.0.1::gpib0,1::INSTR')
scope.timeout = 5000
print('IDN', scope.query('*IDN?').strip())
scope.write('HOR:MAI:SCA 1E-3')
print('SCALE', float(scope.query('HOR:MAI:SCA?').split()[-1]))
print('STB', scope.read_stb())
scope.clear()
print('AGAIN', scope.query('*IDN?').strip())
scope.close()
rm.close()
)";
    QProcess python;
    python.start(kPython, {"-c", script});
    ASSERT_TRUE(python.waitForFinished(60000));
    const QString out = QString::fromUtf8(python.readAllStandardOutput());
    const QString err = QString::fromUtf8(python.readAllStandardError());
    ASSERT_EQ(python.exitCode(), 0) << out.toStdString() << err.toStdString();
    // MultilineOption lets ^ and $ match at every line of the output; the model after TDS is left
    // open.
    EXPECT_TRUE(out.contains(QRegularExpression("^IDN TEKTRONIX,TDS \\w+,", QRegularExpression::MultilineOption)))
        << out.toStdString();
    // The 1E-3 written to the scope comes back as a number, which Python prints as 0.001.
    EXPECT_TRUE(out.contains("SCALE 0.001\n")) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("^STB \\d+$", QRegularExpression::MultilineOption))) << out.toStdString();
    // Asked again after the device clear, which must leave the link usable.
    EXPECT_TRUE(out.contains(QRegularExpression("^AGAIN TEKTRONIX,", QRegularExpression::MultilineOption)))
        << out.toStdString();
}

// The gateway is up but has no interface gpib7, so the program has to stop with an error exit at
// start-up instead of running on without a bus.
TEST_F(ProgramOverVxi11, ARefusedLinkEndsAtTheBusStartUpNamingIt)
{
    QTemporaryDir home;
    Gateway gateway(home, QStringLiteral("auto"), QStringLiteral("500"));
    ASSERT_TRUE(gateway.ready) << gateway.process.readAllStandardError().toStdString();
    QElapsedTimer timer;
    timer.start();
    const SequenceRun run = runSequence(home, {"--bench", "vxi11:127.0.0.1:gpib7"});
    EXPECT_LT(timer.elapsed(), 60000);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.exitCode, -2); // no crash
    const QString out = run.lines.join('\n');
    EXPECT_TRUE(out.contains("the VXI-11 gateway at 127.0.0.1 refused the link to its interface gpib7: device not "
                             "accessible (error 3)"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("Initialization Error")) << out.toStdString();
}

// Kills the gateway once the first row has passed; the run then has to end by itself, with an
// error exit and a single sentence about the loss.
TEST_F(ProgramOverVxi11, AGatewayLostMidRunIsNamedOnceAndEndsTheRun)
{
    QTemporaryDir home;
    auto gateway = std::make_unique<Gateway>(home, QStringLiteral("auto"), QStringLiteral("50"));
    ASSERT_TRUE(gateway->ready) << gateway->process.readAllStandardError().toStdString();
    QProcess run;
    run.setProcessEnvironment(environmentIn(home));
    // Started directly, because the test has to step in while the program is still running.
    run.start(OSVANTI_PV_BINARY, {"--console", "--run", "FSeq", "--yes", "--bench", "vxi11:127.0.0.1", "--speed", "50"});
    // The program sees the end of its input at once, so it cannot wait for an answer from the
    // test.
    run.closeWriteChannel();
    // Mid-run the gateway goes without a word (its registration stays behind with rpcbind).
    QByteArray out = outputUntil(run, "PASS\n");
    ASSERT_TRUE(out.contains("PASS\n")) << out.toStdString();
    // SIGKILL cannot be caught, unlike the SIGTERM in the destructor, so the gateway gets no
    // chance to unregister.
    gateway->process.kill();
    gateway->process.waitForFinished();
    QElapsedTimer timer;
    timer.start();
    // Waits for longer than the 60 s allowed, so that a run which ends late is reported by its
    // time and only one that hangs fails here.
    ASSERT_TRUE(run.waitForFinished(120000));
    EXPECT_LT(timer.elapsed(), 60000);
    // Joined to what was read before the kill, so that the checks cover the whole output.
    out += run.readAllStandardOutput();
    const QString text = QString::fromUtf8(out);
    EXPECT_NE(run.exitCode(), 0);
    // Together with the exit code: the program chose to end with an error and did not crash.
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(text.count("The connection to the VXI-11 gateway at 127.0.0.1 was lost"), 1) << text.toStdString();
    EXPECT_FALSE(text.contains("GPIB ERROR")) << text.toStdString();
    // What was read after the loss is no measurement: no row fails for it (a row written then says
    // "????  GPIB connection lost").
    EXPECT_FALSE(text.contains(QRegularExpression("\\sFAIL\\s*$", QRegularExpression::MultilineOption)))
        << text.toStdString();
    // Removes the registration left by the killed gateway; a later lookup would otherwise get a
    // port where nobody listens.
    pmap_unset(0x0607AF, 1);
}

TEST_F(ProgramOverVxi11, ServingRefusesWhatItCannotServe)
{
    QTemporaryDir home;
    // In turn: an unknown service, a bench that is not simulated, a profile that does not exist,
    // and a host name under .invalid, which is reserved and never resolves.
    const QStringList misuses[] = {
        {"--serve", "vxi12"},
        {"--serve", "vxi11", "--bench", "gpib"},
        {"--serve", "vxi11", "--bench", "sim:nowhere"},
        {"--serve", "vxi11:no.such.host.invalid"},
    };
    for (const QStringList &arguments : misuses) {
        QProcess process;
        process.setProcessEnvironment(environmentIn(home));
        process.start(OSVANTI_PV_BINARY, arguments);
        // A program that accepted one of these would go on serving, so running into the time limit
        // is itself the failure.
        ASSERT_TRUE(process.waitForFinished(30000)) << arguments.join(' ').toStdString();
        EXPECT_EQ(process.exitCode(), 2) << arguments.join(' ').toStdString();
        EXPECT_FALSE(process.readAllStandardError().isEmpty());
    }
}

} // namespace
