/*
 * Runs InitBus and FindDevice on a simulated bus and checks the tables they keep in the station's
 * BusState. InitBus must come first: it writes the listeners' addresses to ListenerList, with
 * their count at index 0, and copies them to FreeListeners. FindDevice then queries free listeners
 * for an expected id; a match gets a handle, kept in ListenerDevices, and its address leaves
 * FreeListeners, so later searches pass it over. The scripted operator records the message boxes,
 * and the simulated clock lets waiting times be checked exactly.
 */
#include "bus/BusStartup.h"
#include "bus/GpibConstants.h"
#include "sim/EchoDevice.h"
#include "support/RecordingDevice.h"
#include "support/SimStation.h"
#include "station/BusState.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so devices claimed in one test are free again in
// the next.
struct BusStartup : ::testing::Test
{
    SimStation sim;
    Station &st() { return sim.station(); }

    void attachEcho(int pad, const QByteArray &id) { sim.bus().attach(pad, std::make_shared<EchoDevice>(id)); }
    // Asks the bus which address a handle stands for, since FindDevice returns only the handle.
    // The start value -1 is no GPIB address, so a call that fills nothing in cannot pass for a
    // device.
    int padOf(int handle)
    {
        int pad = -1;
        sim.bus().ibask(handle, Gpib::IbaPAD, &pad);
        return pad;
    }
    int timeoutOf(int handle)
    {
        int code = -1;
        sim.bus().ibask(handle, Gpib::IbaTMO, &code);
        return code;
    }
};

TEST_F(BusStartup, ListsTheListenersInAddressOrder)
{
    // Attached as 17, 3, 9, so a table in order of attachment would fail. The expected table is 3,
    // 3, 9, 17, 0, where the first 3 is the count.
    for (int pad : {17, 3, 9})
        attachEcho(pad, "X");
    InitBus(st());
    const BusState &bus = st().bus;
    EXPECT_EQ(bus.ListenerList[0], 3);
    EXPECT_EQ(bus.ListenerList[1], 3);
    EXPECT_EQ(bus.ListenerList[2], 9);
    EXPECT_EQ(bus.ListenerList[3], 17);
    EXPECT_EQ(bus.ListenerList[4], 0);
    EXPECT_EQ(bus.FreeListeners, bus.ListenerList);
    EXPECT_TRUE(sim.op().questions().isEmpty());
}

TEST_F(BusStartup, EmptyOrCrowdedBusEndsTheProgram)
{
    EXPECT_THROW(InitBus(st()), ProgramEnded);
    ASSERT_EQ(sim.op().questions().size(), 1);
    EXPECT_EQ(sim.op().questions()[0].title, "Initialization Error 14");
    EXPECT_EQ(sim.op().questions()[0].text, "No listeners found.\n\nCorrect problem and restart.");
    EXPECT_EQ(sim.op().questions()[0].flags, 16);

    // The limit is 14 devices: 15 end the program here, while the 14 attached further down are
    // accepted.
    SimStation crowded;
    for (int pad = 1; pad <= 15; ++pad)
        crowded.bus().attach(pad, std::make_shared<EchoDevice>("X"));
    EXPECT_THROW(InitBus(crowded.station()), ProgramEnded);
    EXPECT_EQ(crowded.op().questions()[0].title, "Initialization Error 20");
    EXPECT_EQ(crowded.op().questions()[0].text,
              "Too many listeners found.\nMax 14 listeners allowed.\n\nCorrect problem and restart.");

    SimStation full;
    for (int pad = 1; pad <= 14; ++pad)
        full.bus().attach(pad, std::make_shared<EchoDevice>("X"));
    InitBus(full.station());
    EXPECT_EQ(full.station().bus.ListenerList[0], 14);
}

// NI-488.2 lists the board's own address among the listeners, linux-gpib does not: the devices are
// the same either way, the first one included.
TEST(BusStartupShapes, TheBoardsOwnAddressIsSkippedWhetherListedOrNot)
{
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "board listed" : "board not listed");
        SimStation sim;
        sim.bus().setBoardListed(listed);
        // Address 1 is the lowest device, so it would be lost if the first entry were dropped even
        // when the board is not listed.
        for (int pad : {30, 1, 5})
            sim.bus().attach(pad, std::make_shared<EchoDevice>("X"));
        InitBus(sim.station());
        const BusState &bus = sim.station().bus;
        EXPECT_EQ(bus.ListenerList, (BusState::Table{3, 1, 5, 30}));
        EXPECT_EQ(bus.FreeListeners, bus.ListenerList);
        EXPECT_TRUE(sim.op().questions().isEmpty());

        SimStation crowded;
        crowded.bus().setBoardListed(listed);
        for (int pad = 1; pad <= 15; ++pad)
            crowded.bus().attach(pad, std::make_shared<EchoDevice>("X"));
        EXPECT_THROW(InitBus(crowded.station()), ProgramEnded);
        ASSERT_EQ(crowded.op().questions().size(), 1);
        EXPECT_EQ(crowded.op().questions()[0].title, "Initialization Error 20");
    }
}

TEST_F(BusStartup, SearchesClaimDevicesOneAfterTheOther)
{
    attachEcho(2, "TEK/TDS 420A,CF:91.1CT FV:v2.1e");
    attachEcho(4, "TEK/tds 410,CF:91.1CT FV:v1.0");
    attachEcho(6, "AT5010");
    InitBus(st());

    const int first = FindDevice(st(), "ID?", "TDS 4");
    EXPECT_NE(first, 0);
    EXPECT_EQ(padOf(first), 2);
    EXPECT_EQ(timeoutOf(first), 12);
    EXPECT_EQ(st().bus.ListenerDevices[1], first);
    // The claimed entry is set to 0 in place, not removed: index 1 held address 2, and the count
    // falls from 3 to 2.
    EXPECT_EQ(st().bus.FreeListeners[0], 2);
    EXPECT_EQ(st().bus.FreeListeners[1], 0);

    // The same search again finds the next match (case ignored), each time with a new handle.
    const int second = FindDevice(st(), "ID?", "TDS 4");
    EXPECT_NE(second, first);
    EXPECT_EQ(padOf(second), 4);
    // Only AT5010 at address 6 is still free, and it does not match. The leading ! makes the
    // search optional, so it returns 0 without a message box.
    EXPECT_EQ(FindDevice(st(), "ID?", "!TDS 4"), 0);
    EXPECT_TRUE(sim.op().questions().isEmpty());
}

TEST_F(BusStartup, ExactMatchOnlyForTheWholeReply)
{
    attachEcho(3, "0.5");
    attachEcho(5, "0.");
    InitBus(st());
    // With ! on both sides the whole reply must equal "0.". The "0.5" at address 3 comes first and
    // contains that text, yet address 5 is claimed; the second search has only "0.5" left and
    // finds nothing.
    const int calibrator = FindDevice(st(), "ID?", "!0.!");
    EXPECT_EQ(padOf(calibrator), 5);
    EXPECT_EQ(FindDevice(st(), "ID?", "!0.!"), 0);
    EXPECT_TRUE(sim.op().questions().isEmpty());
}

TEST_F(BusStartup, OptionalSearchOnAFullyClaimedBusSendsNothing)
{
    auto device = std::make_shared<RecordingDevice>(QMap<QByteArray, QByteArray>{{"ID?", "AT5010"}});
    sim.bus().attach(7, device);
    InitBus(st());
    EXPECT_NE(FindDevice(st(), "ID?", "!AT5010"), 0);
    const qsizetype sent = device->received.size();
    EXPECT_EQ(FindDevice(st(), "*IDN?", "!SME"), 0);
    EXPECT_EQ(device->received.size(), sent);

    // A mandatory search on a claimed bus ends the program, whatever the markers.
    EXPECT_THROW(FindDevice(st(), "ID?!", "TDS 4"), ProgramEnded);
    EXPECT_EQ(sim.op().questions().last().title, "Not enough devices on the bus");
    EXPECT_EQ(sim.op().questions().last().text, "Can't find more than 1 device(s).\n\nCorrect problem and restart.");
}

TEST_F(BusStartup, FailedSearchListsRepliesNewestFirst)
{
    attachEcho(1, "FIRST");
    sim.bus().attach(2, std::make_shared<RecordingDevice>()); // never answers: an empty line
    attachEcho(3, "THIRD");
    InitBus(st());

    const double before = sim.clock().now();
    // The ! at the end of the query makes a failed search return 0 after its box instead of ending
    // the program. It is a marker only: the box shows the query as "ID?".
    EXPECT_EQ(FindDevice(st(), "ID?!", "TDS 4"), 0);
    EXPECT_NEAR(sim.clock().now() - before, 1.0, 1e-9); // one 1 s timeout for the silent one
    ASSERT_EQ(sim.op().questions().size(), 1);
    const auto &q = sim.op().questions()[0];
    EXPECT_EQ(q.title, "Expected Id-response from device not found" + QString(40, ' '));
    EXPECT_EQ(q.text, "ID Query: ID?\n\nExpected Response: TDS 4\n\nReceived Response(s):\nTHIRD\n\nFIRST\n"
                      "\nCorrect the problem and retry. Program will continue.");
    EXPECT_EQ(q.flags, 16);

    // The pending scratch handle is reused, and a fatal search ends the program.
    EXPECT_THROW(FindDevice(st(), "ID?", "TDS 4"), ProgramEnded);
    EXPECT_TRUE(sim.op().questions().last().text.endsWith("Correct the problem and restart. Program will end."));
}

TEST_F(BusStartup, MarkersChangeClearAndWait)
{
    auto device = std::make_shared<RecordingDevice>(QMap<QByteArray, QByteArray>{{"ID?", "CG5011"}});
    sim.bus().attach(8, device);
    InitBus(st());
    const double before = sim.clock().now();
    // Devices that answer cost no time in the failed search above, whose 1.0 s is all the silent
    // one's, so the 0.1 s measured here comes from the markers.
    EXPECT_NE(FindDevice(st(), "!ID?", "!?CG50"), 0);
    EXPECT_NEAR(sim.clock().now() - before, 0.1, 1e-6);
}

TEST_F(BusStartup, FirstListenerModeHandsOutTheFirstDeviceUnclaimed)
{
    attachEcho(4, "A");
    attachEcho(12, "B");
    InitBus(st());
    // An empty query and an empty expected reply take the first listener without claiming it: the
    // count stays 2, and the search for "A" below still finds address 4.
    const int h = FindDevice(st(), "", "");
    EXPECT_EQ(padOf(h), 4);
    EXPECT_EQ(st().bus.ListenerDevices[1], h);
    EXPECT_EQ(st().bus.FreeListeners[0], 2);
    EXPECT_NE(FindDevice(st(), "ID?", "A"), h); // a new scratch handle for the next search
}

} // namespace
