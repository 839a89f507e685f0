// The simulated bench served as a Prologix-style adapter: its command language, its robustness
// against clients, and the program's own adapter back end talking to it over loopback.
#include "bus/AdapterLink.h"
#include "bus/GpibConstants.h"
#include "bus/PrologixDriver.h"
#include "core/RealClock.h"
#include "core/VirtualClock.h"
#include "sim/EchoDevice.h"
#include "sim/PrologixServer.h"
#include "sim/SimulatedBus.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// The members depend on each other in the order they stand: bus is built on the clock and server
// on bus. C++ initialises members in declaration order, whatever the constructor's list says.
struct ServedBus
{
    // Must stay ahead of bus, whose initialiser dereferences this pointer. Declared after it, the
    // pointer would not yet hold a clock at that moment.
    std::unique_ptr<Clock> clock;
    SimulatedBus bus{*clock};
    std::shared_ptr<EchoDevice> echo = std::make_shared<EchoDevice>("ECHO,1");
    PrologixServer server{bus};

    // The echo device sits at address 5, so the tests must select address 5 before they can talk
    // to it. A test that measures real waiting hands in another clock.
    explicit ServedBus(std::unique_ptr<Clock> time = std::make_unique<VirtualClock>())
        : clock(std::move(time))
    {
        bus.attach(5, echo);
    }
};

TEST(PrologixServer, SpeaksTheAdaptersCommandLanguage)
{
    ServedBus s;
    struct Case
    {
        const char *name;
        QByteArray in;
        QByteArray out;
    };
    // Each input goes in as one packet, and the expected output is all that comes back. The
    // address case shows the pattern: the first query gives the default 10, setting 5 is silent,
    // the next gives 5, and setting 31 is silently refused, so the last query still gives 5. In
    // the serial poll case one reply comes for four commands: address 6 is empty, 99 is out of
    // range, and the bare command polls the default address 10, where nothing is attached.
    const Case cases[] = {
        {"unknown command", "++frobnicate\n", "Unrecognized command\r\n"},
        {"empty command", "++\n", "Unrecognized command\r\n"},
        {"address query and setting", "++addr\n++addr 5\n++addr\n++addr 31\n++addr\n", "10\r\n5\r\n5\r\n"},
        {"settings queried", "++eos 3\n++eos\n++read_tmo_ms 50\n++read_tmo_ms\n++mode\n", "3\r\n50\r\n1\r\n"},
        {"version", "++ver\r\n", PrologixServer::versionText().toLatin1() + "\r\n"},
        {"query read to EOI with the marker", "++addr 5\n++eot_enable 1\n++eot_char 4\n*IDN?\n++read eoi\n",
         QByteArray("ECHO,1\n\x04")},
        {"escaped data reaches the device", "++addr 5\n++eos 3\nA\x1b\rB\x1b\nC\x1b+\x1b\x1b\n++read eoi\n",
         "A\rB\nC+\x1b"},
        {"escaped plus starts data, not a command", "++addr 5\n++eos 3\n\x1b++ver\n++read eoi\n", "++ver"},
        {"read after write", "++addr 5\n++auto 1\n*IDN?\n", "ECHO,1\n"},
        {"serial poll of a device and of an empty address", "++spoll 5\n++spoll 6\n++spoll 99\n++spoll\n", "0\r\n"},
        {"service request line", "++srq\n", "0\r\n"},
        {"nothing to read", "++addr 5\n++read eoi\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one server. Without the reset, an address or an automatic read switched
        // on by one case would still hold in the next and change its answer.
        s.server.reset();
        EXPECT_EQ(s.server.receive(c.in), c.out);
    }
    // The documented commands of the GPIB-ETHERNET and the AR488 that a client may send at start.
    const Case documented[] = {
        {"saving the settings", "++savecfg\n++savecfg 0\n++savecfg\n", "1\r\n0\r\n"},
        {"listen only and the device status byte", "++lon\n++lon 0\n++status\n++status 64\n++status\n",
         "0\r\n0\r\n64\r\n"},
        {"device clear of the bus, front panel lock, trigger", "++dcl\n++llo\n++trg 5\n++loc\n", ""},
        {"the AR488's own settings", "++ren 1\n++verbose\n++srqauto 0\n++setvstr x\n++idn 0\n++tmbus 30\n", ""},
        {"back to the defaults", "++addr 7\n++default\n++addr\n", "10\r\n"},
    };
    for (const Case &c : documented) {
        s.server.reset();
        EXPECT_EQ(s.server.receive(c.in), c.out);
    }
    // A command split over two packets is still one command.
    s.server.reset();
    // No line end has come yet, so nothing is answered and the three characters wait for the rest.
    EXPECT_EQ(s.server.receive("++v"), "");
    EXPECT_EQ(s.server.receive("er\n"), PrologixServer::versionText().toLatin1() + "\r\n");
}

TEST(PrologixServer, ALineLongerThanItTakesIsDroppedWhole)
{
    ServedBus s;
    s.server.receive("++addr 5\n++eos 3\n");
    // 17 MiB without a line end. The "tail" of the next packet still belongs to this line and is
    // dropped with it up to its line end; the query after that works as usual, because the
    // settings made before survive.
    const QByteArray huge(17 * 1024 * 1024, 'z');
    EXPECT_EQ(s.server.receive(huge), "");
    EXPECT_EQ(s.server.receive("tail\n*IDN?\n++read eoi\n"), "ECHO,1\n");
    // The query is the one message the device got: neither a piece of the huge line nor its tail
    // was passed on as data.
    EXPECT_EQ(s.echo->messagesReceived(), 1);
}

// The server on a loopback port, on a thread of its own.
struct RunningServer
{
    ServedBus served;
    // Written by the test's thread and read by the server's thread through the callback given to
    // serve, hence atomic.
    std::atomic<bool> running{true};
    std::thread thread;
    quint16 port = 0;

    explicit RunningServer(std::unique_ptr<Clock> time = std::make_unique<VirtualClock>(), double idleLimit = 10.0)
        : served(std::move(time))
    {
        // Everything the test needs from the server is set or read before the thread starts. Port
        // 0 lets the system pick a free port, so the real number can be asked for only after
        // listen. A client may connect as soon as listen has succeeded, even if serve has not
        // begun yet.
        served.server.setIdleLimit(idleLimit);
        QString error;
        EXPECT_TRUE(served.server.listen(QString(), 0, &error)) << error.toStdString();
        port = served.server.port();
        thread = std::thread([this] { served.server.serve([this] { return running.load(); }); });
    }
    // The flag must fall before the join, or serve would have no reason to return and the join
    // would wait for good. The join must come before the members go, since the thread uses them
    // and destroying a joinable std::thread ends the program.
    ~RunningServer()
    {
        running = false;
        thread.join();
    }

    PrologixDriver::Target target() const
    {
        PrologixDriver::Target t;
        t.host = QStringLiteral("127.0.0.1");
        t.port = port;
        return t;
    }
};

TEST(PrologixServer, ServesOneClientAfterAnotherWhateverTheySend)
{
    RunningServer r;
    {
        // Binary noise, a line without end, then gone.
        AdapterLink rude;
        QString error;
        ASSERT_TRUE(rude.connectTcp("127.0.0.1", r.port, 3.0, &error)) << error.toStdString();
        QByteArray noise;
        // 131 is odd, so each 256 steps in a row go through all 256 byte values once, line ends
        // and escapes included; 4096 bytes make 16 such rounds.
        for (int i = 0; i < 4096; ++i)
            noise.append(static_cast<char>((i * 131) & 0xFF));
        EXPECT_TRUE(rude.writeAll(noise + "++spoll 5", AdapterLink::after(3.0)));
    }
    AdapterLink polite;
    QString error;
    ASSERT_TRUE(polite.connectTcp("127.0.0.1", r.port, 3.0, &error)) << error.toStdString();
    ASSERT_TRUE(polite.writeAll("++ver\n", AdapterLink::after(3.0)));
    QByteArray answer;
    // TCP may deliver the answer in pieces, so reading goes on until the line end. A close or a
    // timeout makes readSome return false and ends the loop.
    while (!answer.endsWith('\n') && polite.readSome(&answer, AdapterLink::after(5.0))) {
    }
    EXPECT_EQ(answer, PrologixServer::versionText().toLatin1() + "\r\n");
}

TEST(PrologixServer, TheAdapterBackEndTalksToTheServedBench)
{
    RunningServer r;
    PrologixDriver driver(r.target());
    std::vector<int16_t> all;
    for (int16_t a = 0; a <= 30; ++a)
        all.push_back(a);
    // FindLstn takes no length for the address list, so this entry marks its end.
    all.push_back(Gpib::NOADDR);
    int16_t results[15] = {};
    EXPECT_EQ(driver.SendIFC(0), Gpib::CMPL);
    EXPECT_EQ(driver.FindLstn(0, all.data(), results, 15), Gpib::CMPL);
    // Two listeners are found among addresses 0 to 30, and the second is the echo device.
    EXPECT_EQ(driver.ThreadIbcntl(), 2);
    EXPECT_EQ(results[1], 5);

    const int ud = driver.ibdev(0, 5, 0, Gpib::T3s, 1, 0);
    // Nine bytes, among them the line ends, plus sign and escape that mean something in the
    // command language and must still arrive as data. The space after \x04 also ends the hex
    // escape: without it the "e" would be read as another hex digit.
    const char binary[] = "\r\n+\x1b\x04 end";
    EXPECT_EQ(driver.ibwrt(ud, binary, 9), Gpib::CMPL);
    char buffer[64];
    EXPECT_EQ(driver.ibrd(ud, buffer, 64), Gpib::CMPL | Gpib::END);
    // The buffer is not terminated, so the length must come from the count of the last call, read
    // before another call changes it.
    EXPECT_EQ(QByteArray(buffer, driver.ThreadIbcntl()), QByteArray(binary, 9));

    EXPECT_EQ(driver.ibwrt(ud, "*IDN?", 5), Gpib::CMPL);
    EXPECT_EQ(driver.ibrd(ud, buffer, 64), Gpib::CMPL | Gpib::END);
    EXPECT_EQ(QByteArray(buffer, driver.ThreadIbcntl()), "ECHO,1\n");
    EXPECT_EQ(driver.adapterCommand("++nonsense"), QStringLiteral("Unrecognized command"));
    EXPECT_TRUE(driver.backendProblem().isEmpty());
}

// A client of the served bench: what it sends and what comes back within a time.
struct Client
{
    AdapterLink link;

    // A constructor cannot use ASSERT, which returns from the function. A failed connection is
    // recorded here and the test goes on.
    explicit Client(quint16 port)
    {
        QString error;
        EXPECT_TRUE(link.connectTcp("127.0.0.1", port, 3.0, &error)) << error.toStdString();
    }

    QByteArray ask(const QByteArray &lines, int expectedLines, double seconds)
    {
        QByteArray answer;
        if (!link.writeAll(lines, AdapterLink::after(3.0)))
            return answer;
        // One deadline covers the whole answer, however many pieces it comes in. What has arrived
        // by then is returned, even if lines are lacking, and the caller's comparison shows the
        // gap.
        const auto deadline = AdapterLink::after(seconds);
        while (answer.count('\n') < expectedLines && link.readSome(&answer, deadline)) {
        }
        return answer;
    }
};

const QByteArray kVersionLine = PrologixServer::versionText().toLatin1() + "\r\n";

TEST(PrologixServer, AnIdleClientMakesWayForOneThatWaits)
{
    RunningServer r(std::make_unique<VirtualClock>(), 0.5);
    Client silent(r.port);
    // The answer proves that the server is attending this client before the other two connect and
    // have to wait for it.
    ASSERT_EQ(silent.ask("++ver\n", 1, 5.0), kVersionLine);
    // One byte at a time, never a whole line: as idle as saying nothing.
    Client dripping(r.port);
    Client waiting(r.port);
    // Eight bytes at 100 ms take 0.8 s, longer than the idle limit of 0.5 s. The waiting client
    // connected last, so both clients ahead of it have to give way before it is answered.
    for (int i = 0; i < 8; ++i) {
        dripping.link.writeAll("+", AdapterLink::after(1.0));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(waiting.ask("++ver\n", 1, 10.0), kVersionLine);
    EXPECT_LT(timer.elapsed(), 5000);
    // The silent client was closed: it reads the end of the connection, not a hang.
    QByteArray rest;
    EXPECT_FALSE(silent.link.readSome(&rest, AdapterLink::after(2.0)));
    EXPECT_FALSE(silent.link.isOpen());
}

TEST(PrologixServer, WhatAClientLeftUnreadIsNotCarriedOut)
{
    // Real time: each read of the device that has nothing to say waits out its 100 ms.
    RunningServer r(std::make_unique<RealClock>());
    {
        Client hasty(r.port);
        QByteArray queued = "++read_tmo_ms 100\n++addr 5\n";
        // Nothing was written to the device, so each read would run to its timeout: 50 times 100
        // ms is 5 s. The limit of 2 s below can hold only if the reads still queued are dropped
        // when their client goes.
        for (int i = 0; i < 50; ++i)
            queued += "++read eoi\n";
        ASSERT_TRUE(hasty.link.writeAll(queued, AdapterLink::after(3.0)));
    }
    QElapsedTimer timer;
    timer.start();
    Client next(r.port);
    EXPECT_EQ(next.ask("++ver\n", 1, 10.0), kVersionLine);
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST(PrologixServer, AnAdapterThatClosesAnIdleConnectionIsReachedAgain)
{
    RunningServer r(std::make_unique<VirtualClock>(), 0.3);
    // Declared before the driver, whose callback holds a reference to it, so it outlives the
    // driver.
    QStringList problems;
    PrologixDriver driver(r.target(), [&](const QString &p) { problems << p; });
    const int ud = driver.ibdev(0, 5, 0, Gpib::T3s, 1, 0);
    char buffer[64];
    EXPECT_EQ(driver.ibwrt(ud, "*IDN?", 5), Gpib::CMPL);
    EXPECT_EQ(driver.ibrd(ud, buffer, 64), Gpib::CMPL | Gpib::END);
    {
        // Another client waits: the adapter closes the program's idle connection and serves it.
        Client other(r.port);
        EXPECT_EQ(other.ask("++ver\n", 1, 10.0), kVersionLine);
    }
    // The program's next call connects anew and goes through, without a word to the operator.
    EXPECT_EQ(driver.ibwrt(ud, "*IDN?", 5), Gpib::CMPL);
    EXPECT_EQ(driver.ibrd(ud, buffer, 64), Gpib::CMPL | Gpib::END);
    EXPECT_EQ(QByteArray(buffer, driver.ThreadIbcntl()), "ECHO,1\n");
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    EXPECT_FALSE(driver.busLost());
}

TEST(PrologixServer, EachClientStartsWithTheAdaptersSettings)
{
    RunningServer r;
    {
        Client first(r.port);
        // One line is expected although four commands are sent, since the settings give no reply.
        // Reading back 7 shows they were carried out before the client left.
        EXPECT_EQ(first.ask("++addr 7\n++eos 1\n++auto 1\n++addr\n", 1, 5.0), "7\r\n");
        // Half a line when it goes.
        first.link.writeAll("++addr 9", AdapterLink::after(1.0));
    }
    Client second(r.port);
    // The leading line end would complete the half line if the server had kept it, and the address
    // would then read 9. The answer 10 shows that both the half line and the first client's
    // settings are gone.
    EXPECT_EQ(second.ask("\n++addr\n++eos\n++auto\n", 3, 5.0), "10\r\n0\r\n0\r\n");
}

} // namespace
