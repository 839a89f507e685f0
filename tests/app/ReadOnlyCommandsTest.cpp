// Commands that only read what is stored (the history, the register, a stored run's certificate) on a
// machine with no bench: the bench named is an adapter address where a listener only counts who knocks,
// so any bus call the program made would show as a connection.
#include "ProgramRun.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback port that listens and never accepts: a connection attempt waits in its queue.
class SilentBus
{
public:
    SilentBus()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), size) == 0
            && ::listen(m_socket, 8) == 0 && ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentBus()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    SilentBus(const SilentBus &) = delete;
    SilentBus &operator=(const SilentBus &) = delete;

    QString bench() const { return QStringLiteral("prologix:127.0.0.1:%1").arg(m_port); }
    bool knocked() const
    {
        pollfd waiting{m_socket, POLLIN, 0};
        return ::poll(&waiting, 1, 0) > 0;
    }
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

QByteArray digest(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

struct ReadCase
{
    QStringList arguments;
    int exitCode;
    const char *said;
};

// Nothing of the bench's start-up is asked or said, whatever the command found.
void expectNoStartUp(const ProgramRun &run)
{
    for (const char *startUp : {"Auto mode", "Cabling", "shuts down", "GPIB", "Connect"}) {
        EXPECT_FALSE(run.out.contains(startUp)) << startUp << "\n" << run.out.toStdString();
        EXPECT_FALSE(run.err.contains(startUp)) << startUp << "\n" << run.err.toStdString();
    }
}

} // namespace

TEST(ReadOnlyCommands, NothingStoredIsSaidWithStatusOneAndNoBusCall)
{
    const ReadCase cases[] = {
        {{"--run", "History", "--serial", "B0778"}, 1, "History: there is no results database ("},
        {{"--run", "History"}, 1, "History: the scope's serial is not known"},
        {{"--run", "References"}, 1, "References: there is no results database ("},
        {{"--run", "Certificate", "--serial", "B0778"}, 1,
         "Print Certificate: nothing was verified in this run, and there is no results database ("},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QTemporaryDir home;
        SilentBus bus;
        ASSERT_NE(bus.port(), 0);
        // No --yes and no input: a question would take the end of the input as its answer and show.
        const ProgramRun run = runProgram(QStringList{"--console", "--bench", bus.bench()} + c.arguments, {}, home.path(), 60000);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(c.said)) << run.out.toStdString();
        expectNoStartUp(run);
        EXPECT_FALSE(bus.knocked());
        EXPECT_FALSE(QFile::exists(home.filePath("data/Osvanti PV/results.sqlite")));
    }
}

TEST(ReadOnlyCommands, WhatIsStoredIsReadWithStatusZeroWritingNothingAndNoBusCall)
{
    QTemporaryDir home;
    // The run and its certificate, issued: what follows is its copy.
    const QString first = home.filePath("first.pdf");
    ASSERT_EQ(runProgram({"--console", "--yes", "--run", "Offset,Certificate", "--serial", "B0778", "--printer", "pdf:" + first},
                         {}, home.path())
                  .exitCode,
              0);
    const QString database = home.filePath("data/Osvanti PV/results.sqlite");
    const QByteArray before = digest(database);
    ASSERT_FALSE(before.isEmpty());

    const QString csv = home.filePath("register.csv");
    const QString copy = home.filePath("copy.pdf");
    const ReadCase cases[] = {
        {{"--run", "History", "--serial", "B0778"}, 0, "History of the scope B0778: 1 run(s), newest first"},
        {{"--run", "History", "--serial", "X9"}, 1, "History: no run of the scope X9"},
        {{"--run", "References", "--references-export", csv}, 0, "Register of reference standards"},
        {{"--run", "Certificate", "--serial", "B0778", "--printer", "pdf:" + copy}, 0, ""},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        SilentBus bus;
        const ProgramRun run = runProgram(QStringList{"--console", "--bench", bus.bench()} + c.arguments, {}, home.path(), 60000);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(c.said)) << run.out.toStdString();
        expectNoStartUp(run);
        EXPECT_FALSE(bus.knocked());
        EXPECT_EQ(digest(database), before);
    }
    EXPECT_TRUE(QFile::exists(csv));
    QFile printed(copy);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(4) == "%PDF");
}
