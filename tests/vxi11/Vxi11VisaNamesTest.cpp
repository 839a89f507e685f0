// The back ends named as VISA names them on the command line, and the README's PyVISA examples run as
// they stand against the served bench with Debian's pyvisa-py.
#include "app/ProgramRun.h"
#include "vxi11/Rpcbind.h"
#include "vxi11/ServedProcess.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Debian's Python with its pyvisa and pyvisa-py, not another interpreter earlier in the PATH.
const char *const kPython = "/usr/bin/python3";

// Runs the script to its end and gathers exit code and output. If Python can't be started or takes
// more than 60 seconds, a default ProgramRun without output comes back.
ProgramRun runPython(const QString &script)
{
    QProcess python;
    // The script goes as one argument with no shell between, so its quotes and line breaks arrive
    // unchanged.
    python.start(kPython, {"-c", script});
    ProgramRun run;
    if (!python.waitForFinished(60000)) {
        python.kill();
        // Waits for the killed process to be gone before the QProcess is destroyed.
        python.waitForFinished();
        return run;
    }
    run.exitCode = python.exitCode();
    run.out = QString::fromUtf8(python.readAllStandardOutput());
    run.err = QString::fromUtf8(python.readAllStandardError());
    return run;
}

// A TCP port nobody listens on now.
quint16 freePort()
{
    // Binds port 0 so the kernel picks a port, reads it back and closes the socket. The socket
    // never listened or connected, so the port can be bound again at once; nothing reserves it,
    // though, so use it soon.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The README's Python blocks that use PyVISA.
QStringList readmePyVisaExamples()
{
    // The path starts from the test data directory. An unreadable README gives an empty list,
    // which the caller's check on the count turns into a failure.
    QFile readme(QStringLiteral(OSVANTI_TEST_DATA "/../../README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    // The lazy match stops at the first closing fence, so two blocks aren't joined into one; the
    // option lets the dot cross line ends. Group 1 is the code without its fences.
    static const QRegularExpression block(QStringLiteral("```python\\n(.*?)```"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QStringList examples;
    for (auto it = block.globalMatch(text); it.hasNext();) {
        const QString code = it.next().captured(1);
        if (code.contains(QLatin1String("pyvisa")))
            examples << code;
    }
    return examples;
}

class Vxi11VisaNames : public ::testing::Test
{
protected:
    void SetUp() override { REQUIRE_RPCBIND(); }
};

TEST_F(Vxi11VisaNames, TheReadmesPyVisaExamplesRunAgainstTheServedBench)
{
    const QStringList examples = readmePyVisaExamples();
    ASSERT_EQ(examples.size(), 2);
    int ran = 0;
    // A copy of each example, because the port in it may be replaced below.
    for (QString example : examples) {
        // Declared before the served process, so the directory outlives the process that uses it.
        QTemporaryDir home;
        std::unique_ptr<ServedProcess> served;
        if (example.contains(QLatin1String("::SOCKET"))) {
            // The served adapter on a free port where the README names 5025.
            const QString port = QString::number(freePort());
            // With port 40123, "::5025::" becomes "::40123::"; the colons keep other uses of the
            // digits untouched. The server below is started on the same port.
            example.replace(QLatin1String("::5025::"), "::" + port + "::");
            served = std::make_unique<ServedProcess>(home, QStringList{"--serve", "prologix:" + port, "--bench", "sim:auto"},
                                                     QStringLiteral("GPIB-ETHERNET adapter"));
        } else {
            served = std::make_unique<Gateway>(home, QStringLiteral("auto"), QStringLiteral("1"));
        }
        ASSERT_TRUE(served->ready) << served->process.readAllStandardError().toStdString();
        const ProgramRun run = runPython(example);
        ASSERT_EQ(run.exitCode, 0) << example.toStdString() << run.out.toStdString() << run.err.toStdString();
        // What the comments say each print shows.
        EXPECT_TRUE(run.out.contains(QRegularExpression("^(ID TEK/TDS 420A,|TEKTRONIX,TDS 420A,)",
                                                        QRegularExpression::MultilineOption)))
            << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(":CH1:SCALE 1.0E-1")) << run.out.toStdString();
        ++ran;
    }
    EXPECT_EQ(ran, 2);
}

TEST_F(Vxi11VisaNames, EveryBackEndIsReachedByItsVisaName)
{
    // One gateway serves the whole table, so each run must leave it usable for the next.
    QTemporaryDir home;
    Gateway gateway(home, QStringLiteral("auto"), QStringLiteral("500"));
    ASSERT_TRUE(gateway.ready) << gateway.process.readAllStandardError().toStdString();
    // An empty "said" means the run must pass its test; otherwise only the message is checked, not
    // the exit code.
    struct Case
    {
        QString bench;
        QString said; // on standard error or in the driver's box
    };
    // Free but with no listener, so a connection to it is refused and the adapter's error message
    // appears.
    const QString deadPort = QString::number(freePort());
    // The names vary in case, in the optional board number and in the colons before a device path,
    // and the messages must quote what was meant. The last text stops short so that it fits
    // "library" and "libraries" alike.
    const std::vector<Case> cases = {
        {"TCPIP0::127.0.0.1::gpib0::INTFC", ""},
        {"tcpip::127.0.0.1::gpib0,1::INSTR",
         "tcpip::127.0.0.1::gpib0,1::INSTR: the instrument's address 1 is ignored; the program uses the whole bus of "
         "gpib0 (its instruments at their own addresses)."},
        {"TCPIP0::127.0.0.1::gpib3::INTFC", "refused the link to its interface gpib3"},
        {"PRLGX-TCPIP0::127.0.0.1::" + deadPort + "::INTFC", "the GPIB adapter at 127.0.0.1:" + deadPort + " could not be reached"},
        {"PRLGX-ASRL/dev/osvanti-none::INTFC", "the GPIB adapter at /dev/osvanti-none (115200 baud) could not be reached"},
        {"PRLGX-ASRL::/dev/osvanti-none::INTFC", "the GPIB adapter at /dev/osvanti-none (115200 baud) could not be reached"},
        {"GPIB0::INTFC", "GPIB driver librar"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bench.toStdString());
        const ProgramRun run =
            runProgram({"--console", "--yes", "--run", "Offset", "--bench", c.bench, "--speed", "500"}, {}, home.path());
        EXPECT_NE(run.exitCode, -2);
        // Checked for each row: even a back end that can't be reached must have had its name
        // understood.
        EXPECT_FALSE(run.err.contains("Unknown bench")) << run.err.toStdString();
        if (c.said.isEmpty()) {
            EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
            EXPECT_TRUE(run.out.contains("Test Passed.")) << run.out.toStdString();
        } else {
            // The message may come on either stream, so both are searched together.
            EXPECT_TRUE((run.out + run.err).contains(c.said)) << run.out.toStdString() << run.err.toStdString();
        }
    }
    // A single colon after TCPIP0 makes this no VISA name: the program must refuse it with exit
    // code 2 and quote it as given.
    const ProgramRun unknown = runProgram({"--console", "--bench", "TCPIP0:127.0.0.1"}, {}, home.path());
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("Unknown bench \"TCPIP0:127.0.0.1\"")) << unknown.err.toStdString();
}

} // namespace
