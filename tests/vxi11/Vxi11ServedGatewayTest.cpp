// The served VXI-11 gateway as clients on a network use it, each on its own connections: many of
// them at once, some careless, locking, waiting, aborting and asking for service requests.
#include "vxi11/GatewayClient.h"
#include "vxi11/Rpcbind.h"

#include "core/RealClock.h"

#include <QElapsedTimer>

#include <future>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <rpc/pmap_clnt.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Flag bit for lock, read and link calls: with it a locked device is waited for up to the lock
// time-out, without it the call is refused at once.
constexpr long kWaitLock = 0x01;

// An instrument that asks for service when told "SRQ" and stops when serial-polled.
class ServiceRequester : public SimDevice
{
public:
    // Stays true until a serial poll takes it, so one "SRQ" message stands for one request however
    // often this is asked.
    bool requestingService() const override { return m_asking; }
    // Reads and clears the request in one step: the first poll after "SRQ" gives 0x40 and the next
    // gives 0x00, until another "SRQ" arrives.
    uint8_t serialPoll() override { return std::exchange(m_asking, false) ? 0x40 : 0x00; }

protected:
    void receive(const QByteArray &message) override
    {
        // Trimmed, so a line end after the word makes no difference. "SRQ" queues no reply, while
        // other messages queue "OK\n", which the selected device clear test relies on.
        if (message.trimmed() == "SRQ")
            m_asking = true;
        else
            reply("OK\n");
    }

private:
    bool m_asking = false;
};

// XDR routine for a call without parameters: it reports success and leaves the stream untouched,
// so the pointer passed along with it is never read.
bool_t noArguments(XDR *, char *)
{
    return TRUE;
}

// For tests that measure waits or sleep between steps; tests that don't time the gateway's waits
// hand it a VirtualClock instead.
std::unique_ptr<Clock> realTime()
{
    return std::make_unique<RealClock>();
}

qint64 millisecondsOf(const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    return timer.elapsed();
}

// Where the gateway's interrupt channel connects: a client's own listening socket.
struct InterruptListener
{
    int fd = -1;
    quint16 port = 0;
    AdapterLink accepted;

    InterruptListener()
    {
        // The address is bound with port 0, so the kernel picks a free port and parallel runs
        // don't collide. Listening starts here too, so the gateway can connect before acceptWithin
        // is called; the connection waits in the backlog.
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(fd, 1);
        // The chosen port is known only after the bind, so it is read back from the socket and
        // turned to host order.
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~InterruptListener() { ::close(fd); }

    // False on a time-out (poll gives 0) as well as on an error (-1). Polling first keeps accept4
    // from blocking for ever when the gateway never connects.
    bool acceptWithin(int milliseconds)
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, milliseconds) <= 0)
            return false;
        accepted.adopt(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
        return accepted.isOpen();
    }

    // The handle of the next device_intr_srq call, empty when none came within the time.
    QByteArray nextServiceRequest(double seconds)
    {
        QByteArray record;
        // One deadline for the whole record, so a call arriving in pieces doesn't get the full
        // time again for each piece.
        const auto deadline = AdapterLink::after(seconds);
        // RPC over TCP puts a 4-byte big-endian header before each fragment: the top bit marks the
        // last one, the low 31 bits are its length. A header of 0x80000044 means 68 bytes follow,
        // so reading goes on until 72 are there. The size check comes first because the header
        // can't be read from fewer than 4 bytes.
        while (record.size() < 4 || record.size() < 4 + static_cast<qsizetype>(ntohl(*reinterpret_cast<const uint32_t *>(record.constData())) & 0x7fffffff))
            if (!accepted.readSome(&record, deadline))
                return {};
        XDR in;
        // Decoding starts behind the 4-byte header, which is no part of the RPC message.
        xdrmem_create(&in, record.data() + 4, static_cast<u_int>(record.size() - 4), XDR_DECODE);
        rpc_msg call{};
        char credentials[MAX_AUTH_BYTES];
        char verifier[MAX_AUTH_BYTES];
        // With oa_base set, xdr_callmsg decodes the authentication data into these buffers; left
        // null it would allocate memory that had to be freed here.
        call.rm_call.cb_cred.oa_base = credentials;
        call.rm_call.cb_verf.oa_base = verifier;
        // Must be zeroed: a null handle pointer tells the XDR routine to allocate the handle
        // itself.
        Device_SrqParms parms{};
        // The order matters: the parameters follow the call header in the stream, so they are
        // decoded only once the header has been read and names the right procedure. A wrong call
        // yields a non-empty text, which fails both the comparison with a handle and the check for
        // silence.
        if (!xdr_callmsg(&in, &call) || call.rm_call.cb_prog != DEVICE_INTR || call.rm_call.cb_proc != device_intr_srq
            || !xdr_Device_SrqParms(&in, &parms))
            return "not an SRQ call";
        // Copies the bytes, since the decoded handle is freed on the next line.
        QByteArray handle(parms.handle.handle_val, static_cast<qsizetype>(parms.handle.handle_len));
        xdr_free(reinterpret_cast<xdrproc_t>(xdr_Device_SrqParms), reinterpret_cast<char *>(&parms));
        return handle;
    }
};

// Holds no gateway of its own: each test builds a RunningGateway with the clock and devices it
// needs, so no lock or link carries over to the next.
class Vxi11ServedGateway : public ::testing::Test
{
protected:
    void SetUp() override { REQUIRE_RPCBIND(); }
};

TEST_F(Vxi11ServedGateway, SixtyFourConnectionsAreServedAndAClientLeavingMidReadEndsNothing)
{
    RunningGateway g(realTime());
    std::vector<std::unique_ptr<RawClient>> clients;
    // The connections are opened in a loop of their own before any is used, so that 64 really are
    // open together.
    for (int i = 0; i < 64; ++i) {
        clients.push_back(std::make_unique<RawClient>(g.server->port()));
        ASSERT_TRUE(clients.back()->client) << i;
    }
    // Each client makes its own link to the same address and reads its own answer, in turn, so no
    // reply may be left over for the next client.
    for (size_t i = 0; i < clients.size(); ++i) {
        const Create_LinkResp link = clients[i]->link("gpib0,5", false);
        ASSERT_EQ(link.error, 0) << i;
        ASSERT_EQ(clients[i]->write(link.lid, "ID?"), 0) << i;
        QByteArray reply;
        ASSERT_EQ(clients[i]->read(link.lid, 1000, &reply), 0) << i;
        EXPECT_EQ(reply, "ECHO,1\n");
    }
    clients.clear();

    // Three reads sent, the connection closed before their answers: the gateway goes on.
    {
        RawClient careless(g.server->port());
        const long lid = careless.link("gpib0,5", false).lid;
        int fd = -1;
        ASSERT_TRUE(clnt_control(careless.client, CLGET_FD, reinterpret_cast<char *>(&fd)));
        for (int i = 0; i < 3; ++i) {
            // Nothing was written before, so each of these reads has no reply to fetch and would
            // run its full 300 ms.
            Device_ReadParms parms{lid, 64, 300, 0, 0, 0};
            // A zero time-out makes clnt_call return without waiting for the answer. The result
            // decoder is still passed, because without one the TCP client may hold the call back
            // in its buffer as a batched call.
            const timeval none{0, 0};
            Device_ReadResp reply{};
            clnt_call(careless.client, device_read, reinterpret_cast<xdrproc_t>(xdr_Device_ReadParms),
                      reinterpret_cast<caddr_t>(&parms), reinterpret_cast<xdrproc_t>(xdr_Device_ReadResp),
                      reinterpret_cast<caddr_t>(&reply), none);
        }
    }
    // Longer than the three abandoned reads take one after another (3 x 300 = 900 ms), so the
    // gateway has tried to answer them before the next client comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    RawClient next(g.server->port());
    const Create_LinkResp link = next.link("gpib0,5", false);
    ASSERT_EQ(link.error, 0);
    EXPECT_EQ(next.write(link.lid, "*IDN?"), 0);
    EXPECT_EQ(next.read(link.lid, 1000), 0);
}

TEST_F(Vxi11ServedGateway, AReadWaitsTheTimeOutAskedAndHoldsOnlyItsOwnLink)
{
    RunningGateway g(realTime(), [](SimulatedBus &bus) { bus.attach(6, std::make_shared<EchoDevice>("OTHER,1")); });
    RawClient waiting(g.server->port());
    const long lid = waiting.link("gpib0,5", false).lid;
    // No query was written, so the read can end only by its time-out. The window is the time asked
    // up to 120 ms more: for 150 ms, from 150 to 269.
    for (const unsigned long ms : {150UL, 500UL, 1300UL}) {
        SCOPED_TRACE(ms);
        long error = -1;
        const qint64 took = millisecondsOf([&] { error = waiting.read(lid, ms); });
        EXPECT_EQ(error, 15); // I/O time-out
        EXPECT_GE(took, static_cast<qint64>(ms));
        EXPECT_LT(took, static_cast<qint64>(ms) + 120);
    }

    // While one client waits on address 5, another is answered at once on address 6.
    auto longRead = std::async(std::launch::async, [&] { return waiting.read(lid, 2000); });
    // Lets the long read reach the gateway first; otherwise the other client might finish before
    // there is anything to be held up by.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    RawClient other(g.server->port());
    const long otherLid = other.link("gpib0,6", false).lid;
    // Twenty exchanges must fit in 500 ms while the long read still has about 1900 ms to go, so a
    // gateway that served one link at a time would fail. An ASSERT in here leaves only the lambda,
    // not the test.
    const qint64 took = millisecondsOf([&] {
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(other.write(otherLid, "ID?"), 0);
            ASSERT_EQ(other.read(otherLid, 1000), 0);
        }
    });
    EXPECT_LT(took, 500);
    // Joins the reading thread; until then the waiting client belongs to that thread and must not
    // be used here.
    EXPECT_EQ(longRead.get(), 15);
}

TEST_F(Vxi11ServedGateway, LocksAreWaitedForToTheMillisecondAndHeldUntilUnlocked)
{
    RunningGateway g(realTime());
    RawClient holder(g.server->port());
    RawClient asker(g.server->port());
    // The second argument asks for the lock together with the link, so the holder has it before
    // the asker tries.
    const long held = holder.link("gpib0,5", true).lid;
    const long asking = asker.link("gpib0,5", false).lid;

    // Without the wait flag: refused at once; with it: refused when the lock time-out has passed.
    EXPECT_LT(millisecondsOf([&] { EXPECT_EQ(asker.lock(asking, 0, 5000), 11); }), 100);
    // Error 11 means the device is locked by another link. The refusal must come between 400 and
    // 519 ms, neither early nor much late.
    const qint64 waited = millisecondsOf([&] { EXPECT_EQ(asker.lock(asking, kWaitLock, 400), 11); });
    EXPECT_GE(waited, 400);
    EXPECT_LT(waited, 520);
    // A read asked with the wait flag waits for the lock the same way.
    EXPECT_EQ(asker.read(asking, 100, nullptr, kWaitLock, 200), 11);

    // Held while idle (longer than any idle limit a gateway might keep), then given when unlocked.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // The unlock comes from another thread while this one is blocked in lock.
    auto later = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return holder.unlock(held);
    });
    const qint64 given = millisecondsOf([&] { EXPECT_EQ(asker.lock(asking, kWaitLock, 3000), 0); });
    EXPECT_EQ(later.get(), 0);
    // Below the 300 ms of the sleep, because the other thread may start sleeping before the timer
    // here starts. The upper bound is far from the 3000 ms lock time-out, so the unlock must have
    // ended the wait.
    EXPECT_GE(given, 250);
    EXPECT_LT(given, 600);
    // The lock has changed hands: now the former holder is the one refused.
    EXPECT_EQ(holder.lock(held, 0, 0), 11);
    EXPECT_EQ(asker.unlock(asking), 0);
    EXPECT_EQ(asker.unlock(asking), 12); // no lock held

    // A link made with its lock waits for it too, and the lock goes with the link's connection.
    EXPECT_EQ(asker.lock(asking, 0, 0), 0);
    {
        RawClient third(g.server->port());
        auto made = std::async(std::launch::async, [&] { return third.link("gpib0,5", true, 2000).error; });
        // Time for the link request to be waiting on the lock before it is released.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(asker.unlock(asking), 0);
        EXPECT_EQ(made.get(), 0);
    }
    // The third client went out of scope still holding the lock. After a pause for the gateway to
    // notice the closed connection, a lock without the wait flag must succeed at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(asker.lock(asking, 0, 0), 0);
}

TEST_F(Vxi11ServedGateway, AnAbortOnTheAbortChannelEndsAWaitingRead)
{
    RunningGateway g(realTime());
    RawClient waiting(g.server->port());
    const Create_LinkResp link = waiting.link("gpib0,5", false);
    ASSERT_EQ(link.error, 0);
    // The link answer tells the client where to send aborts, so it must name the port the gateway
    // really serves.
    ASSERT_EQ(link.abortPort, g.server->abortPort());
    ASSERT_NE(link.abortPort, 0);
    auto read = std::async(std::launch::async, [&] {
        long error = -1;
        const qint64 took = millisecondsOf([&] { error = waiting.read(link.lid, 5000); });
        return std::make_pair(error, took);
    });
    // The read must already be waiting when the abort arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A second connection is needed, as the first is busy with the read; the link id ties the two
    // together.
    RawClient aborter(link.abortPort, true);
    ASSERT_TRUE(aborter.client);
    EXPECT_EQ(aborter.abort(link.lid), 0);
    const auto [error, took] = read.get();
    EXPECT_EQ(error, 23); // aborted
    // Counts the 200 ms before the abort as well, and is still far below the 5000 ms the read
    // asked for.
    EXPECT_LT(took, 1000);
    EXPECT_EQ(aborter.abort(9999), 4); // invalid link
    // The link serves on.
    EXPECT_EQ(waiting.write(link.lid, "ID?"), 0);
    EXPECT_EQ(waiting.read(link.lid, 1000), 0);
}

TEST_F(Vxi11ServedGateway, AServiceRequestIsDeliveredOverTheInterruptChannel)
{
    auto requester = std::make_shared<ServiceRequester>();
    RunningGateway g(std::make_unique<VirtualClock>(), [&](SimulatedBus &bus) { bus.attach(9, requester); });
    RawClient client(g.server->port());
    const long lid = client.link("gpib0,9", false).lid;
    InterruptListener listener;
    Device_RemoteFunc channel{ntohl(inet_addr("127.0.0.1")), listener.port, DEVICE_INTR, DEVICE_INTR_VERSION, DEVICE_TCP};
    // Starts at -1, so an answer that was never filled in can't pass for error 0.
    Device_Error reply{-1};
    ASSERT_TRUE(client.call(create_intr_chan, xdr_Device_RemoteFunc, &channel, xdr_Device_Error, &reply));
    ASSERT_EQ(reply.error, 0);
    ASSERT_TRUE(listener.acceptWithin(2000));
    QByteArray handle("scope-9");
    // Points into handle without copying, so handle must live until the call is done. The gateway
    // sends these bytes back in each service request.
    Device_EnableSrqParms enable{lid, TRUE, {static_cast<u_int>(handle.size()), handle.data()}};
    ASSERT_TRUE(client.call(device_enable_srq, xdr_Device_EnableSrqParms, &enable, xdr_Device_Error, &reply));
    ASSERT_EQ(reply.error, 0);

    // Enabling alone must not cause a call: the instrument hasn't asked yet.
    EXPECT_TRUE(listener.nextServiceRequest(0.3).isEmpty());
    ASSERT_EQ(client.write(lid, "SRQ"), 0);
    EXPECT_EQ(listener.nextServiceRequest(2.0), "scope-9");
    // Served (a serial poll), asked again: a second call.
    Device_GenericParms poll{lid, 0, 0, 1000};
    Device_ReadStbResp status{};
    // Reading the status byte polls the instrument, which clears its request; without that the
    // second "SRQ" would change nothing on the device.
    ASSERT_TRUE(client.call(device_readstb, xdr_Device_GenericParms, &poll, xdr_Device_ReadStbResp, &status));
    EXPECT_EQ(status.stb, 0x40);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(client.write(lid, "SRQ"), 0);
    EXPECT_EQ(listener.nextServiceRequest(2.0), "scope-9");

    char nothing = 0;
    ASSERT_TRUE(client.call(destroy_intr_chan, noArguments, &nothing, xdr_Device_Error, &reply));
    EXPECT_EQ(reply.error, 0);
    // The second destroy shows that the first one really removed the channel.
    ASSERT_TRUE(client.call(destroy_intr_chan, noArguments, &nothing, xdr_Device_Error, &reply));
    EXPECT_EQ(reply.error, 6); // channel not established
}

TEST_F(Vxi11ServedGateway, TheInterfaceLinkCarriesTheBusCommandsTheBenchModels)
{
    auto requester = std::make_shared<ServiceRequester>();
    RunningGateway g(std::make_unique<VirtualClock>(), [&](SimulatedBus &bus) { bus.attach(9, requester); });
    RawClient client(g.server->port());
    // A name without an address gives a link to the interface itself, the only kind here on which
    // docmd is accepted.
    const long bus = client.link("gpib0", false).lid;
    const long device = client.link("gpib0,9", false).lid;
    // Two bytes, high byte first: word(12) is 00 0C.
    auto word = [](int v) {
        QByteArray w;
        w.append(static_cast<char>(v >> 8)).append(static_cast<char>(v & 0xFF));
        return w;
    };
    QByteArray out;

    struct Case
    {
        const char *what;
        long command;
        QByteArray in;
        long error;
        QByteArray out;
    };
    // The rows run in order on one bus and build on each other: the address 12 set first is read
    // back by the second, and "REN state" sees the remote enable just switched off. "no SRQ" needs
    // the instrument not yet told to ask. In the command bytes 0x29 is 0x20 + 9, listen address 9.
    const std::vector<Case> cases = {
        {"bus address set", 0x02000A, word(12), 0, word(12)},
        {"bus address read", 0x020001, word(8), 0, word(12)},
        {"bus address out of range", 0x02000A, word(31), 5, {}},
        {"system controller", 0x020001, word(4), 0, word(1)},
        {"remote enable off", 0x020003, word(0), 0, word(0)},
        {"REN state", 0x020001, word(1), 0, word(0)},
        {"remote enable on", 0x020003, word(1), 0, word(1)},
        {"ATN", 0x020002, word(1), 0, word(1)},
        {"no SRQ", 0x020001, word(2), 0, word(0)},
        {"bus status outside 1..8", 0x020001, word(9), 5, {}},
        {"send command: unlisten, listen 9, untalk", 0x020000, QByteArray("\x3F\x29\x5F", 3), 0, QByteArray("\x3F\x29\x5F", 3)},
        {"send command: group execute trigger", 0x020000, QByteArray("\x08", 1), 8, {}},
        {"pass control to 9", 0x020004, word(9), 8, {}},
        {"interface clear", 0x020010, {}, 0, {}},
        {"an unknown command", 0x020099, {}, 8, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        out.clear();
        EXPECT_EQ(client.docmd(bus, c.command, c.in, &out), c.error);
        // Output is compared only on success; the rows with an error leave theirs empty.
        if (c.error == 0) {
            EXPECT_EQ(out, c.out);
        }
    }
    // SRQ seen on the bus; docmd on a device link is not the interface's.
    ASSERT_EQ(client.write(device, "SRQ"), 0);
    // The same query as the "no SRQ" row, now answered with 1.
    EXPECT_EQ(client.docmd(bus, 0x020001, word(2), &out), 0);
    EXPECT_EQ(out, word(1));
    EXPECT_EQ(client.docmd(device, 0x020001, word(2)), 8);
    EXPECT_EQ(client.generic(device_trigger, device), 8);
    EXPECT_EQ(client.generic(device_remote, device), 0);
    EXPECT_EQ(client.generic(device_local, device), 0);
    // Selected device clear through the interface: the device's queued reply is gone.
    ASSERT_EQ(client.write(device, "ID?"), 0);
    // Unlisten, listen 9, then 0x04, selected device clear, which acts only on addressed
    // listeners. The "OK\n" queued by the write is dropped, so the read after it times out with
    // 15.
    EXPECT_EQ(client.docmd(bus, 0x020000, QByteArray("\x3F\x29\x04", 3)), 0);
    EXPECT_EQ(client.read(device, 100), 15);
}

TEST_F(Vxi11ServedGateway, Inst0IsTheInstrumentAtTheLowestAddress)
{
    RunningGateway g(std::make_unique<VirtualClock>(), [](SimulatedBus &bus) { bus.attach(12, std::make_shared<EchoDevice>("TWELVE,1")); });
    RawClient client(g.server->port());
    struct Case
    {
        const char *name;
        long error;
        QByteArray id;
    };
    // The numbers count instruments by rising address: 5 is inst0, 12 is INST1, and with only two
    // there is no inst2. Upper case is accepted, and a secondary address 0 reaches the same
    // instrument. Error 3 is for a device that can't be reached.
    for (const Case &c : {Case{"inst0", 0, "ECHO,1\n"}, Case{"INST1", 0, "TWELVE,1\n"}, Case{"inst2", 3, {}},
                          Case{"gpib0,12", 0, "TWELVE,1\n"}, Case{"gpib0,12,0", 0, "TWELVE,1\n"}, Case{"gpib1,5", 3, {}}}) {
        SCOPED_TRACE(c.name);
        const Create_LinkResp link = client.link(c.name, false);
        ASSERT_EQ(link.error, c.error);
        if (c.error)
            continue;
        QByteArray reply;
        ASSERT_EQ(client.write(link.lid, "*IDN?"), 0);
        ASSERT_EQ(client.read(link.lid, 1000, &reply), 0);
        EXPECT_EQ(reply, c.id);
    }
}

TEST_F(Vxi11ServedGateway, AStaleRegistrationIsReplacedAndEveryEndUnregisters)
{
    // A gateway that died without unregistering left its entry on a port nobody listens on.
    pmap_unset(DEVICE_CORE, DEVICE_CORE_VERSION);
    // pmap_set refuses a program and version that is already registered, so the unset before it is
    // needed. The portmapper serves the whole machine, so another gateway registering meanwhile
    // would upset this test.
    ASSERT_TRUE(pmap_set(DEVICE_CORE, DEVICE_CORE_VERSION, IPPROTO_TCP, 9));
    quint16 port = 0;
    {
        RunningGateway g;
        port = g.server->port();
        QString error;
        // Looked up while the gateway runs: the entry must name its port, no longer the planted 9.
        EXPECT_EQ(PortmapperLookup("127.0.0.1", DEVICE_CORE, DEVICE_CORE_VERSION, 2.0, &error), port);
    }
    QString error;
    // A lookup that finds nothing gives 0. The gateway ended with the block above and must have
    // taken its entry with it.
    EXPECT_EQ(PortmapperLookup("127.0.0.1", DEVICE_CORE, DEVICE_CORE_VERSION, 2.0, &error), 0u);
}

} // namespace
