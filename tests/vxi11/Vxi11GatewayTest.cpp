// The simulated bench served as a VXI-11 gateway (registered with the system's rpcbind) and the
// program's VXI-11 back end talking to it over loopback; gateways that misbehave, with real sockets.
#include "vxi11/GatewayClient.h"
#include "vxi11/Rpcbind.h"

#include "bus/AdapterLink.h"
#include "bus/GpibConstants.h"
#include "bus/Portmapper.h"
#include "bus/Vxi11Driver.h"
#include "core/VirtualClock.h"
#include "sim/EchoDevice.h"
#include "sim/SimulatedBus.h"
#include "sim/Vxi11Server.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <memory>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <rpc/rpc.h>
// After rpc.h, which it needs.
#include <rpc/pmap_clnt.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vxi11.h>

namespace {

// The other fields, the lock wait among them, keep the driver's defaults unless a test sets them.
Vxi11Driver::Target loopback(const QString &interfaceName = QStringLiteral("gpib0"))
{
    Vxi11Driver::Target t;
    t.host = QStringLiteral("127.0.0.1");
    t.interfaceName = interfaceName;
    return t;
}

// The 31 primary addresses 0 to 30, then NOADDR as the end mark: FindLstn is given no length for
// this list, so the mark has to be last.
std::vector<int16_t> allAddresses()
{
    std::vector<int16_t> all;
    for (int16_t a = 0; a <= 30; ++a)
        all.push_back(a);
    all.push_back(Gpib::NOADDR);
    return all;
}

class Vxi11Gateway : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so without rpcbind each
    // test fails with that one reason.
    void SetUp() override { REQUIRE_RPCBIND(); }
};

// Takes one driver through the calls a sequence uses, in an order that matters: each read takes
// exactly what the write before it left in the echo device, so a call added in between changes
// what the later ones see.
TEST_F(Vxi11Gateway, TheBackEndTalksToTheServedBench)
{
    RunningGateway g;
    Vxi11Driver driver(loopback());
    EXPECT_EQ(driver.SendIFC(0), Gpib::CMPL);
    EXPECT_EQ(driver.ibsre(0, 1), Gpib::CMPL);
    std::vector<int16_t> all = allAddresses();
    int16_t results[15] = {};
    EXPECT_EQ(driver.FindLstn(0, all.data(), results, 15), Gpib::CMPL);
    // After FindLstn the count is the number of listeners found, here two with the echo device
    // second; 15 is only the room in results.
    EXPECT_EQ(driver.ThreadIbcntl(), 2);
    EXPECT_EQ(results[1], 5);

    const int ud = driver.ibdev(0, 5, 0, Gpib::T3s, 1, 0);
    ASSERT_GT(ud, 0);
    // Ten bytes with the literal's own terminating NUL: CR, LF, plus, two control bytes, a NUL,
    // three letters and that terminator. The length is passed explicitly because a string function
    // would stop at the first NUL, and all ten must come back unchanged.
    const char binary[] = "\r\n+\x1b\x04\0end";
    EXPECT_EQ(driver.ibwrt(ud, binary, 10), Gpib::CMPL);
    char buffer[64];
    EXPECT_EQ(driver.ibrd(ud, buffer, 64), Gpib::CMPL | Gpib::END);
    EXPECT_EQ(QByteArray(buffer, driver.ThreadIbcntl()), QByteArray(binary, 10));

    EXPECT_EQ(driver.ibwrt(ud, "*IDN?", 5), Gpib::CMPL);
    // In pieces, the END bit with the last.
    EXPECT_EQ(driver.ibrd(ud, buffer, 3), Gpib::CMPL);
    // The answer has 7 bytes, ECHO,1 and a newline: 3 are taken here, and the next read, with room
    // for 64, gets the other 4.
    EXPECT_EQ(QByteArray(buffer, driver.ThreadIbcntl()), "ECH");
    EXPECT_EQ(driver.ibrd(ud, buffer, 64), Gpib::CMPL | Gpib::END);
    EXPECT_EQ(QByteArray(buffer, driver.ThreadIbcntl()), "O,1\n");

    // Starts at 1, so that the 0 checked below must have been written by ibrsp.
    char status = 1;
    EXPECT_EQ(driver.ibrsp(ud, &status), Gpib::CMPL);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(driver.ibclr(ud), Gpib::CMPL);
    EXPECT_EQ(driver.ibloc(ud), Gpib::CMPL);
    // Nothing to read: the handle's time-out, as the gateway's I/O timeout.
    EXPECT_EQ(driver.ibtmo(ud, Gpib::T300ms), Gpib::CMPL);
    EXPECT_EQ(driver.ibrd(ud, buffer, 64), Gpib::ERR | Gpib::TIMO | Gpib::CMPL);
    EXPECT_EQ(driver.ThreadIberr(), Gpib::EABO);
    // The handle's end-of-string character (REOS) ends a read too, without the END bit.
    const int lines = driver.ibdev(0, 5, 0, Gpib::T3s, 1, 0x400 | '\n');
    // Three bytes go out and come back in two reads: the first stops after the newline and
    // includes it, 2 bytes without END, and the second gets the remaining B with END.
    EXPECT_EQ(driver.ibwrt(lines, "A\nB", 3), Gpib::CMPL);
    EXPECT_EQ(driver.ibrd(lines, buffer, 64), Gpib::CMPL);
    EXPECT_EQ(QByteArray(buffer, driver.ThreadIbcntl()), "A\n");
    EXPECT_EQ(driver.ibrd(lines, buffer, 64), Gpib::CMPL | Gpib::END);
    EXPECT_EQ(QByteArray(buffer, driver.ThreadIbcntl()), "B");
    // Not the served bench's own link on a device address: it is no served simulated bench's technician.
    EXPECT_EQ(driver.benchCommand("sim_version"), Vxi11Server::versionText());
    // The read that timed out above is an ordinary result of a bus call and must not count as a
    // failure of the back end.
    EXPECT_TRUE(driver.backendProblem().isEmpty()) << driver.backendProblem().toStdString();
}

// Two refusals with different results: a missing interface makes the board calls fail with EDVR,
// and a missing device makes only the calls on its handle fail, with ENOL.
TEST_F(Vxi11Gateway, ALinkRefusedByTheGatewayIsNamed)
{
    RunningGateway g;
    {
        // No interface gpib7 at this gateway: nothing works, one sentence says why.
        QStringList problems;
        // The callback holds problems by reference, so the list is declared first and outlives the
        // driver.
        Vxi11Driver driver(loopback(QStringLiteral("gpib7")), [&](const QString &p) { problems << p; });
        EXPECT_EQ(driver.SendIFC(0), Gpib::ERR);
        EXPECT_EQ(driver.ThreadIberr(), Gpib::EDVR);
        EXPECT_EQ(driver.ibsre(0, 1), Gpib::ERR);
        // Still one after two failed calls: the second fails without repeating the sentence.
        ASSERT_EQ(problems.size(), 1);
        EXPECT_EQ(problems[0].toStdString(),
                  "The GPIB call SendIFC failed: the VXI-11 gateway at 127.0.0.1 refused the link to its interface "
                  "gpib7: device not accessible (error 3).");
    }
    // An address without a device: no listener there, and the gateway's own words for it.
    QStringList problems;
    Vxi11Driver driver(loopback(), [&](const QString &p) { problems << p; });
    const int ud = driver.ibdev(0, 9, 0, Gpib::T1s, 1, 0);
    // CMPL stands beside ERR here, unlike the refused interface above: a bus without that listener
    // is a completed call with an error.
    EXPECT_EQ(driver.ibwrt(ud, "*IDN?", 5), Gpib::ERR | Gpib::CMPL);
    EXPECT_EQ(driver.ThreadIberr(), Gpib::ENOL);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("refused the link to the device at GPIB address 9: device not accessible (error 3)"))
        << problems[0].toStdString();
}

// The lock belongs to the other client's connection, so the inner block's end is what frees it.
TEST_F(Vxi11Gateway, ALockHeldByAnotherClientIsNamedAndFreedWhenItGoes)
{
    RunningGateway g;
    QStringList problems;
    Vxi11Driver::Target target = loopback();
    // Short, to keep the test quick; the same 0.5 s has to appear in the sentence expected below.
    target.lockWaitSeconds = 0.5;
    Vxi11Driver driver(target, [&](const QString &p) { problems << p; });
    const int ud = driver.ibdev(0, 5, 0, Gpib::T1s, 1, 0);
    {
        RawClient other(g.server->port());
        ASSERT_TRUE(other.client);
        // With lock set, create_link takes the lock along with the link, so no device_lock call is
        // needed.
        EXPECT_EQ(other.link("gpib0,5", true).error, 0);
        EXPECT_EQ(driver.ibwrt(ud, "*IDN?", 5), Gpib::ERR);
        ASSERT_EQ(problems.size(), 1);
        EXPECT_EQ(problems[0].toStdString(),
                  "The GPIB call ibwrt failed: the device at GPIB address 5 behind the VXI-11 gateway at 127.0.0.1 is "
                  "locked by another client (device locked by another link, error 11; waited 0.5 s for the lock).");
    }
    // The other client has gone: its lock with it.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // The same handle as before: a lock once refused must not leave it unusable.
    EXPECT_EQ(driver.ibwrt(ud, "*IDN?", 5), Gpib::CMPL);
}

TEST_F(Vxi11Gateway, TheBackEndLocksEachInstrumentItUsesUntilItEnds)
{
    RunningGateway g;
    RawClient other(g.server->port());
    // Made without the lock, so the driver below can still take it; the lid stays valid for the
    // later write and lock.
    const long lid = other.link("gpib0,5", false).lid;
    QElapsedTimer timer;
    {
        // The block is the length of the run: the driver's destructor at its end has to give the
        // lock back.
        Vxi11Driver driver(loopback());
        const int ud = driver.ibdev(0, 5, 0, Gpib::T1s, 1, 0);
        ASSERT_EQ(driver.ibwrt(ud, "*IDN?", 5), Gpib::CMPL);
        // Another client's question never reaches the instrument while the run holds it.
        EXPECT_EQ(other.write(lid, "ID?"), 11);
        char buffer[32];
        ASSERT_EQ(driver.ibrd(ud, buffer, 32), Gpib::CMPL | Gpib::END);
        // Still the answer to the driver's own question, so the refused write left nothing in the
        // device.
        EXPECT_EQ(QByteArray(buffer, static_cast<qsizetype>(driver.ThreadIbcntl())), "ECHO,1\n");
        // One that waits for the lock has it as the run ends.
        timer.start();
    }
    // The wait may last 2000 ms but has to end within 1000. The timer started before the driver's
    // destructor, so the limit covers both its teardown and the granting of the lock.
    EXPECT_EQ(other.lock(lid, 0x01, 2000), 0);
    EXPECT_LT(timer.elapsed(), 1000);
    // A run that starts while another client holds the lock waits for it, then names it.
    QStringList problems;
    // The other client never unlocks after the call above, so this driver meets a held lock and
    // has to wait out its full 0.3 s, hence at least 300 ms below.
    Vxi11Driver::Target target = loopback();
    target.lockWaitSeconds = 0.3;
    Vxi11Driver driver(target, [&](const QString &p) { problems << p; });
    const int ud = driver.ibdev(0, 5, 0, Gpib::T1s, 1, 0);
    timer.start();
    // Only the ERR bit is compared; the other status bits are left open.
    EXPECT_EQ(driver.ibwrt(ud, "*IDN?", 5) & Gpib::ERR, Gpib::ERR);
    EXPECT_GE(timer.elapsed(), 300);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("locked by another client")) << problems[0].toStdString();
}

// Several kinds of bad client stay connected at the same time, and at the end an ordinary driver
// still has to get its answer quickly.
TEST_F(Vxi11Gateway, ACarelessClientIsBounded)
{
    RunningGateway g;
    RawClient greedy(g.server->port());
    ASSERT_TRUE(greedy.client);
    // Taken without locks, so the links do not get in each other's way and only their number can
    // cause the refusal that follows.
    for (int i = 0; i < Vxi11Server::kMaxLinks; ++i)
        ASSERT_EQ(greedy.link("gpib0,5", false).error, 0) << i;
    EXPECT_EQ(greedy.link("gpib0,5", false).error, 9); // out of resources
    EXPECT_EQ(Vxi11Driver::errorName(9), "out of resources");

    // Half a request, never finished: the others are served all the same.
    AdapterLink half;
    QString error;
    ASSERT_TRUE(half.connectTcp("127.0.0.1", g.server->port(), 3.0, &error));
    // An RPC record over TCP starts with a four-byte mark, the top bit for the last fragment and
    // the rest for the length. This one announces 0x100, 256 bytes, and only 20 follow, so the
    // gateway is left waiting for 236. The connection stays open to the end of the test.
    ASSERT_TRUE(half.writeAll(QByteArray("\x80\x00\x01\x00", 4) + QByteArray(20, 'x'), AdapterLink::after(1.0)));
    // A lock held by an idle client stays with it; when the client goes, its lock goes too.
    auto holder = std::make_unique<RawClient>(g.server->port());
    // Succeeds while greedy still holds all its links, so the limit checked above is not one
    // shared by all connections.
    ASSERT_EQ(holder->link("gpib0,5", true).error, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Vxi11Driver::Target target = loopback();
    target.lockWaitSeconds = 0.2;
    Vxi11Driver driver(target);
    const int ud = driver.ibdev(0, 5, 0, Gpib::T1s, 1, 0);
    EXPECT_EQ(driver.ibwrt(ud, "*IDN?", 5) & Gpib::ERR, Gpib::ERR);
    holder.reset();
    // Gives the gateway time to notice the closed connection; the driver itself would wait only
    // 0.2 s for the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(driver.ibwrt(ud, "*IDN?", 5), Gpib::CMPL);
    char buffer[32];
    EXPECT_EQ(driver.ibrd(ud, buffer, 32), Gpib::CMPL | Gpib::END);
    // The write and the read together, with the half request and the full client still connected.
    EXPECT_LT(timer.elapsed(), 3000);
}

// A gateway registered with rpcbind that takes connections and never answers (or stops mid-reply).
struct SilentGateway
{
    int listenFd = -1;
    quint16 port = 0;
    std::atomic<bool> running{true};
    std::thread thread;
    // Sent whenever a client has sent something; empty means that no reply is ever given.
    QByteArray partial;

    explicit SilentGateway(QByteArray partialReply = {})
        : partial(std::move(partialReply))
    {
        listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listenFd, 4);
        // The port was left at 0 in the bind, so the system chose a free one; getsockname reads it
        // back for the registration.
        socklen_t length = sizeof address;
        ::getsockname(listenFd, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        // A portmapper refuses to set a mapping that exists already, so one left by an earlier
        // gateway has to go first.
        pmap_unset(Vxi11Driver::kProgram, Vxi11Driver::kVersion);
        EXPECT_TRUE(pmap_set(Vxi11Driver::kProgram, Vxi11Driver::kVersion, IPPROTO_TCP, port));
        thread = std::thread([this] {
            // Keeps the accepted connections open: closing one would tell the driver that the
            // gateway had gone, which is a different case from silence.
            std::vector<std::unique_ptr<AdapterLink>> clients;
            while (running) {
                // The 100 ms limit lets the loop look at running again when nobody connects, so
                // the destructor's join does not hang.
                pollfd p{listenFd, POLLIN, 0};
                if (::poll(&p, 1, 100) > 0) {
                    auto client = std::make_unique<AdapterLink>();
                    client->adopt(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC));
                    clients.push_back(std::move(client));
                }
                for (auto &client : clients) {
                    QByteArray request;
                    if (client->readSome(&request, AdapterLink::after(0.01)) && !partial.isEmpty())
                        client->writeAll(partial, AdapterLink::after(1.0));
                }
            }
        });
    }
    ~SilentGateway()
    {
        // The thread polls listenFd, so it is joined before the descriptor is closed.
        running = false;
        thread.join();
        pmap_unset(Vxi11Driver::kProgram, Vxi11Driver::kVersion);
        ::close(listenFd);
    }
};

TEST_F(Vxi11Gateway, AGatewayThatNeverAnswersEndsTheCallInBoundedTime)
{
    // The second case announces a record of 0x40, 64 bytes, and sends 2 of them, so the driver has
    // begun to read a reply that never ends.
    for (const QByteArray &partial : {QByteArray(), QByteArray("\x80\x00\x00\x40\x12\x34", 6)}) {
        SCOPED_TRACE(partial.isEmpty() ? "silent" : "stops mid-reply");
        // Declared before the driver, so it still stands when the driver is destroyed, and each
        // round registers a gateway of its own.
        SilentGateway silent(partial);
        QStringList problems;
        Vxi11Driver driver(loopback(), [&](const QString &p) { problems << p; });
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(driver.SendIFC(0), Gpib::ERR);
        EXPECT_EQ(driver.ibsre(0, 1), Gpib::ERR);
        // Even two full waits of the 5 s named in the sentence would make 10 s, which leaves room
        // below the limit.
        EXPECT_LT(timer.elapsed(), 15000);
        ASSERT_EQ(problems.size(), 1);
        EXPECT_EQ(problems[0].toStdString(),
                  "The GPIB call SendIFC failed: the VXI-11 gateway at 127.0.0.1 did not answer (no link within 5 s).");
    }
}

TEST_F(Vxi11Gateway, AHostWithoutTheServiceIsNamed)
{
    // Clears a registration that another test or program may have left, so that the lookup itself
    // succeeds but finds no port.
    pmap_unset(Vxi11Driver::kProgram, Vxi11Driver::kVersion);
    QStringList problems;
    Vxi11Driver driver(loopback(), [&](const QString &p) { problems << p; });
    EXPECT_EQ(driver.SendIFC(0), Gpib::ERR);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].toStdString(), "The GPIB call SendIFC failed: 127.0.0.1 runs no VXI-11 service: its portmapper "
                                         "knows no program 0x0607AF version 1.");
}

// One driver and one handle outlive two gateways: the first loss is repaired without a word, the
// second has no gateway to return to and is reported.
TEST_F(Vxi11Gateway, ALostConnectionIsMadeAnewOnceThenNamed)
{
    QStringList problems;
    Vxi11Driver driver(loopback(), [&](const QString &p) { problems << p; });
    int ud = 0;
    char buffer[32];
    {
        RunningGateway first;
        // Opened once only; the calls to the second gateway use this same handle, so the driver
        // has to make its link anew behind it.
        ud = driver.ibdev(0, 5, 0, Gpib::T1s, 1, 0);
        EXPECT_EQ(driver.ibwrt(ud, "*IDN?", 5), Gpib::CMPL);
        EXPECT_EQ(driver.ibrd(ud, buffer, 32), Gpib::CMPL | Gpib::END);
    }
    {
        // The gateway restarted (a reset, an idle connection closed): the call goes through again.
        RunningGateway second;
        EXPECT_EQ(driver.ibwrt(ud, "*IDN?", 5), Gpib::CMPL);
        EXPECT_EQ(driver.ibrd(ud, buffer, 32), Gpib::CMPL | Gpib::END);
        EXPECT_EQ(QByteArray(buffer, driver.ThreadIbcntl()), "ECHO,1\n");
        // A reconnection that works is not reported.
        EXPECT_TRUE(problems.isEmpty());
    }
    // Gone for good: one sentence, and every later call fails at once without another.
    EXPECT_EQ(driver.ibwrt(ud, "*IDN?", 5), Gpib::ERR);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(driver.ibrd(ud, buffer, 32), Gpib::ERR);
    ASSERT_EQ(problems.size(), 1);
    // Only the beginning is compared, because the reason after the colon depends on how the
    // connection broke.
    EXPECT_TRUE(problems[0].startsWith("The connection to the VXI-11 gateway at 127.0.0.1 was lost: "))
        << problems[0].toStdString();
}

// Parsing alone, with no network, so it does without the fixture and runs where rpcbind is
// missing.
TEST(Vxi11Target, AddressForms)
{
    QString error;
    auto t = Vxi11Driver::parseTarget("192.168.1.20", &error);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->host, "192.168.1.20");
    // The default when the address names no interface.
    EXPECT_EQ(t->interfaceName, "gpib0");
    t = Vxi11Driver::parseTarget("e5810.lab:gpib1", &error);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->host, "e5810.lab");
    EXPECT_EQ(t->interfaceName, "gpib1");
    t = Vxi11Driver::parseTarget("TCPIP0::10.0.0.7::gpib0::INTFC", &error);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->host, "10.0.0.7");
    EXPECT_EQ(t->interfaceName, "gpib0");
    // The brackets keep the colons of an IPv6 address apart from the one before the interface
    // name, and are not part of the host.
    t = Vxi11Driver::parseTarget("[fe80::1]:hpib7", &error);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->host, "fe80::1");
    EXPECT_EQ(t->interfaceName, "hpib7");
    // In turn: nothing at all, one part too many, a resource string for a single device instead of
    // the interface, and a bare number where an interface name belongs.
    for (const char *bad : {"", "host:gpib0:extra", "TCPIP0::host::gpib0,5::INSTR", "host:5"}) {
        EXPECT_FALSE(Vxi11Driver::parseTarget(bad, &error)) << bad;
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
