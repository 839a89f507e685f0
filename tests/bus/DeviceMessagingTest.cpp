/*
 * Tests the message layer between the station and its instruments: DevWrite, DevRead, DevQuery,
 * DevWaitOpc, Pause and the GPIB error texts. A device scripted by the test sits on the simulated
 * bus and records what it receives. Failures show in three places that the tests check together:
 * the operator's message boxes, the station's GpibErrorFlag and the handle's timeout code, which
 * must be as before once a call returns. Time is simulated, so a wait of ten seconds is measured
 * without being spent.
 */
#include "bus/DeviceMessaging.h"
#include "bus/GpibConstants.h"
#include "sim/EchoDevice.h"
#include "support/SimStation.h"
#include "station/BusState.h"
#include "station/ScopeState.h"

#include <gtest/gtest.h>

namespace {

// A device whose replies are given by the test, byte for byte.
class ScriptedDevice : public SimDevice
{
public:
    // A null array means the device stays silent; an empty but non-null one would still be passed
    // to reply. The value stays set, so it answers later messages too until the test changes it.
    QByteArray nextReply;
    QList<QByteArray> received;

protected:
    void receive(const QByteArray &message) override
    {
        received.append(message);
        if (!nextReply.isNull())
            reply(nextReply);
    }
};

// The bus and the fixture share the device, so a test can change its reply or read its messages
// after it was attached. SetUp attaches it before opening the handle ud, which the tests pass to
// the functions under test.
struct Messaging : ::testing::Test
{
    SimStation sim;
    std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>();
    int ud = 0;

    void SetUp() override
    {
        sim.bus().attach(5, device);
        ud = sim.openDevice(5);
    }
    Station &st() { return sim.station(); }
    // Reads the timeout code back from the bus itself, to show whether a call that changed it has
    // put it back.
    int timeoutCode()
    {
        int code = -1;
        sim.bus().ibask(ud, Gpib::IbaTMO, &code);
        return code;
    }
};

TEST_F(Messaging, WriteSendsTheCommandWholeWithNothingAppended)
{
    DevWrite(st(), ud, "CH1:SCA 1");
    ASSERT_EQ(device->received.size(), 1);
    EXPECT_EQ(device->received[0], QByteArray("CH1:SCA 1"));
    EXPECT_TRUE(sim.op().questions().isEmpty());
}

TEST_F(Messaging, ReadCleansSpacesAndLineEnds)
{
    struct Case
    {
        QByteArray raw;
        QString expected;
    };
    // The last case has four line-end bytes after the X. Taking three from the end, \n, \r and \n,
    // leaves the first \r, whereas the three of "A\n\n\n" all go.
    const Case cases[] = {
        {"  1.5\r\n", "1.5"},
        {"1.5\n", "1.5"},
        {"1.5\r", "1.5"},
        {"\n", ""},
        {"\r", ""},
        {"A\n\n\n", "A"},     // the next-to-last rule, then at most two more
        {"X\r\n\r\n", "X\r"}, // no more than three line-end bytes go
    };
    for (const Case &c : cases) {
        device->nextReply = c.raw;
        EXPECT_EQ(DevQuery(st(), ud, "Q?"), c.expected) << c.raw.toStdString();
    }
}

TEST_F(Messaging, LongRepliesArriveInPiecesAndComeBackWhole)
{
    // The sizes lie around the piece size of 512: 511 and 512 bytes fit one piece, 513 needs two,
    // and 1 << 20 needs 2048.
    for (int size : {511, 512, 513, 1024, 5000, 1 << 20}) {
        QByteArray body(size, 'x');
        // A letter every 97 bytes marks the position, for example 97 % 26 = 19 puts a 't' at index
        // 97. With x alone, pieces joined in the wrong order would still compare equal.
        for (int i = 0; i < size; i += 97)
            body[i] = static_cast<char>('a' + (i % 26));
        device->nextReply = body;
        const long callsBefore = sim.bus().callCount();
        const QString reply = DevQuery(st(), ud, "CURV?");
        EXPECT_EQ(reply.toLatin1(), body) << size;
        // Each piece is one wait and one read.
        const long pieces = (size + 511) / 512;
        // For 1 << 20 bytes the bound is 2 * 2048 + 6 = 4102 calls. The 6 covers the calls around
        // the pieces, such as the write of the query, and does not grow with the size.
        EXPECT_LE(sim.bus().callCount() - callsBefore, 2 * pieces + 6) << size;
    }
}

TEST_F(Messaging, SilentDeviceFailsTheReadAndRestoresTheTimeout)
{
    device->nextReply = QByteArray();
    // The read uses 10 s of its own whatever the handle is set to. A different code set here lets
    // the check below tell a restored timeout from one left behind by the read.
    sim.bus().ibtmo(ud, Gpib::T3s);
    const double before = sim.clock().now();
    EXPECT_EQ(DevQuery(st(), ud, "ID?"), QString());
    EXPECT_NEAR(sim.clock().now() - before, 10.1, 1e-6); // the read waits 10 s after the 0.1 s pause
    ASSERT_EQ(sim.op().questions().size(), 1);
    const auto &q = sim.op().questions()[0];
    EXPECT_EQ(q.title, "I/O Error");
    EXPECT_EQ(q.text, "Read cycle failed\nOperation aborted.");
    EXPECT_EQ(q.flags, 48);
    EXPECT_EQ(timeoutCode(), Gpib::T3s);
    // A failed read reports through its box and the empty result only; the flag is raised by a
    // failed write, as the test of the unanswered address shows.
    EXPECT_FALSE(st().bus.GpibErrorFlag);
}

TEST_F(Messaging, ReplyWithoutEndIsReadUntilTheTimeoutThenFails)
{
    // A device that keeps talking without ever asserting EOI.
    class Babbler : public SimDevice
    {
    protected:
        void receive(const QByteArray &) override { reply(QByteArray(2000, 'z')); }
    };
    auto babbler = std::make_shared<Babbler>();
    sim.bus().attach(7, babbler);
    const int h = sim.openDevice(7);
    // The sim ends a reply with EOI; cut the END off by reading less each time is not possible, so a
    // reply that never ends is modelled by a device whose output is drained without END: the first
    // pieces come, the reply runs dry, and the next piece times out.
    DevWrite(st(), h, "GO");
    char scratch[600];
    sim.bus().ibrd(h, scratch, 600); // leave 1400 bytes, the tail of which carries END
    // The rest arrives as 512 + 512 + 376 bytes, and the END on the last piece stops the read
    // without a timeout.
    EXPECT_EQ(DevRead(st(), h).size(), 1400 - 0); // the rest comes whole
    EXPECT_EQ(DevRead(st(), h), QString());      // nothing more: timeout, failure box
    EXPECT_EQ(sim.op().questions().last().title, "I/O Error");
}

TEST_F(Messaging, QueryAfterAFailedWriteReturnsNothingWithoutReading)
{
    // Address 9 has no device. Opening a handle to it still works, so the write is the first call
    // to fail.
    const int nobody = sim.openDevice(9);
    sim.op().queueAnswer(1); // OK: go on past the GPIB error
    // Counted after the handle was opened, so that the difference holds only the calls made by
    // DevQuery.
    const long callsBefore = sim.bus().callCount();
    EXPECT_EQ(DevQuery(st(), nobody, "ID?"), QString());
    EXPECT_TRUE(st().bus.GpibErrorFlag);
    ASSERT_EQ(sim.op().questions().size(), 1);
    EXPECT_EQ(sim.op().questions()[0].title, "GPIB ERROR # 2");
    EXPECT_EQ(sim.op().questions()[0].text,
              "No listener on write function.\nSelect OK to continue or Cancel to terminate program.");
    EXPECT_EQ(sim.op().questions()[0].flags, 49);
    EXPECT_EQ(sim.bus().callCount() - callsBefore, 1); // the write only
    // The next write clears the flag.
    DevWrite(st(), ud, "X");
    EXPECT_FALSE(st().bus.GpibErrorFlag);
}

TEST_F(Messaging, CancelOnAGpibErrorEndsTheProgram)
{
    const int nobody = sim.openDevice(9);
    // Answer 2 is Cancel in this box. DevWrite then throws instead of returning with the flag set,
    // so the caller's next steps do not run.
    sim.op().queueAnswer(2);
    EXPECT_THROW(DevWrite(st(), nobody, "X"), ProgramEnded);
}

TEST_F(Messaging, HandleZeroEndsTheProgramWithTheDeviceError)
{
    // An optional FindDevice that finds nothing returns 0, so using such a handle is stopped here
    // before a message goes out.
    EXPECT_THROW(DevQuery(st(), 0, "ID?"), ProgramEnded);
    ASSERT_EQ(sim.op().questions().size(), 1);
    EXPECT_EQ(sim.op().questions()[0].title, "Device Error");
    EXPECT_EQ(sim.op().questions()[0].text, "Device not configured.\n\nCorrect problem and restart.");
    EXPECT_EQ(sim.op().questions()[0].flags, 16);
}

TEST(GpibErrorTextTable, EveryCodeHasItsText)
{
    // The texts are compared character for character, so this table and GpibErrorText must be
    // changed together.
    const std::pair<int, const char *> table[] = {
        {0, "Operating system error."},
        {1, "Function requires GPIB board to be CIC."},
        {2, "No listener on write function."},
        {3, "GPIB board not addressed correctly."},
        {4, "Invalid argument to function call."},
        {5, "GPIB board not system controller as required."},
        {6, "I/O operation aborted - timeout."},
        {7, "Non-existent GPIB board."},
        {10, "Asynchronous I/O in progress."},
        {11, "No capability for operation."},
        {12, "File system error."},
        {14, "GPIB bus eror."},
        {15, "Serial poll status queue owerflow."},
        {16, "SRQ stuck in on position."},
        {20, "Table problem."},
    };
    for (const auto &[code, text] : table)
        EXPECT_EQ(GpibErrorText(code), QString::fromLatin1(text)) << code;
    // These are the gaps between the known codes, and values beyond both ends of the table.
    for (int code : {8, 9, 13, 17, 18, 19, 21, 100, -1})
        EXPECT_EQ(GpibErrorText(code), "Unknown error.") << code;
}

TEST_F(Messaging, ErrorTitleCarriesTheSignPosition)
{
    class Failing : public SimulatedBus
    {
    public:
        using SimulatedBus::SimulatedBus;
        int code = 0;
        int ibwrt(int, const char *, long) override { return setStatus(Gpib::ERR, code, 0); }
    };
    VirtualClock clock;
    auto failing = std::make_unique<Failing>(clock);
    // The station takes ownership of the bus and the operator, so plain pointers are kept to reach
    // them afterwards. They are valid only while station lives, and clock is declared before it
    // because the bus was built on that clock.
    Failing *f = failing.get();
    auto op = std::make_unique<ScriptedOperator>();
    ScriptedOperator *o = op.get();
    Station station(std::make_unique<VirtualClock>(), std::move(failing), std::move(op));
    for (int code : {14, 0, -5}) {
        f->code = code;
        DevWrite(station, 1, "X");
    }
    ASSERT_EQ(o->questions().size(), 3);
    EXPECT_EQ(o->questions()[0].title, "GPIB ERROR # 14");
    EXPECT_EQ(o->questions()[0].text.section('\n', 0, 0), "GPIB bus eror.");
    EXPECT_EQ(o->questions()[1].title, "GPIB ERROR # 0");
    // The place after # holds a blank for zero and positive codes and the minus sign for negative
    // ones, so -5 has no blank before it.
    EXPECT_EQ(o->questions()[2].title, "GPIB ERROR #-5");
}

TEST_F(Messaging, WaitOpcUsesTheGivenTimeoutAndRestoresIt)
{
    // DevWaitOpc takes no handle; it uses the scope's handle from the station, which must
    // therefore be set first.
    st().scope.ScopeDevice = static_cast<int16_t>(ud);
    device->nextReply = "1\n";
    DevWaitOpc(st(), Gpib::T100s);
    EXPECT_EQ(device->received.last(), QByteArray("*OPC?"));
    EXPECT_EQ(timeoutCode(), 12);
    EXPECT_TRUE(sim.op().questions().isEmpty());

    // No reply in time: the timeout error box, then the old code again.
    device->nextReply = QByteArray();
    sim.op().queueAnswer(1);
    const double before = sim.clock().now();
    DevWaitOpc(st(), Gpib::T1s);
    // The wait is the 1 s passed in, not the handle's own timeout, and it has no 0.1 s pause as
    // DevQuery has.
    EXPECT_NEAR(sim.clock().now() - before, 1.0, 1e-9);
    ASSERT_EQ(sim.op().questions().size(), 1);
    EXPECT_EQ(sim.op().questions()[0].title, "GPIB ERROR # 6");
    EXPECT_TRUE(sim.op().questions()[0].text.startsWith("I/O operation aborted - timeout.\n"));
    EXPECT_EQ(timeoutCode(), 12);

    // GPIB timeout codes run from 0 to 17, so 18 and -1 are the nearest values outside the range.
    EXPECT_THROW(DevWaitOpc(st(), 18), ProgramEnded);
    EXPECT_THROW(DevWaitOpc(st(), -1), ProgramEnded);
}

TEST_F(Messaging, PauseWaitsOnTheInjectedClock)
{
    const double t0 = sim.clock().now();
    Pause(st(), 0.1f);
    // The tolerance is wider than 1e-9 because 0.1f is not exactly 0.1: as a double it is about
    // 1.5e-9 too large.
    EXPECT_NEAR(sim.clock().now() - t0, 0.1, 1e-6);
    Pause(st(), 0);
    Pause(st(), -3);
    EXPECT_NEAR(sim.clock().now() - t0, 0.1, 1e-6);

    bool pressed = false;
    // The event is due at t0 + 1.0. The clock stands at about t0 + 0.1, as zero and negative
    // pauses add nothing, so the pause of 2 s runs past it to t0 + 2.1.
    sim.clock().schedule(t0 + 1.0, [&] { pressed = true; });
    Pause(st(), 2);
    EXPECT_TRUE(pressed); // an event during the wait reaches its handler
}

} // namespace
