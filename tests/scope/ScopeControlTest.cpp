/*
 * Checks how a scope is identified, initialised and reset, using a simulated station whose bus
 * carries a recording device with canned replies. The device number has to be in the station's
 * scope state before IdentifyScope runs, and the model name, type and log folder it derives are
 * read back from the same state. What the scope was sent is compared with the device's received
 * list, and what the operator was told with the simulated operator's notes and questions.
 */
#include "bus/BusStartup.h"
#include "scope/ScopeControl.h"
#include "support/RecordingDevice.h"
#include "support/SimStation.h"
#include "station/ScopeState.h"

#include <gtest/gtest.h>

namespace {

struct ScopeControl : ::testing::Test
{
    SimStation sim;
    // Shared with the bus, so a reply changed after attaching is what the next query gets.
    std::shared_ptr<RecordingDevice> scope = std::make_shared<RecordingDevice>();

    Station &st() { return sim.station(); }
    // The ID? reply must be set before FindDevice, which picks the device whose answer contains
    // "TDS 4".
    void startWith(const QByteArray &id)
    {
        scope->answers()["ID?"] = id;
        scope->answers()["*OPC?"] = "1";
        sim.bus().attach(1, scope);
        InitBus(st());
        st().scope.ScopeDevice = static_cast<int16_t>(FindDevice(st(), "ID?", "TDS 4"));
    }
};

TEST_F(ScopeControl, IdentifiesEveryKnownModel)
{
    struct Case
    {
        const char *model;
        int type;
        int channels;
        bool a;
    };
    // Type numbers have gaps, so they can't be computed from the model: 420A is 6, 430A is 8 and
    // 460A is 10.
    const Case cases[] = {{"410", 1, 2, false}, {"420", 2, 4, false}, {"460", 4, 4, false},
                          {"410A", 5, 2, true}, {"420A", 6, 4, true}, {"430A", 8, 4, true},
                          {"460A", 10, 4, true}};
    for (const Case &c : cases) {
        SimStation s;
        auto device = std::make_shared<RecordingDevice>(
            QMap<QByteArray, QByteArray>{{"ID?", QByteArray("TEK/TDS ") + c.model + ",CF:91.1CT FV:v2.1e"}});
        s.bus().attach(1, device);
        InitBus(s.station());
        s.station().scope.ScopeDevice = static_cast<int16_t>(FindDevice(s.station(), "ID?", "TDS 4"));
        IdentifyScope(s.station());
        const ScopeState &scope = s.station().scope;
        EXPECT_EQ(scope.ScopeModel, QString("TDS ") + c.model);
        EXPECT_EQ(scope.ScopeType, c.type) << c.model;
        EXPECT_EQ(ChannelCount(scope.ScopeType), c.channels) << c.model;
        EXPECT_EQ(IsASeries(scope.ScopeType), c.a) << c.model;
        EXPECT_EQ(scope.LogFolder, QString("LOG") + c.model);
        EXPECT_TRUE(s.op().questions().isEmpty());
    }
}

TEST_F(ScopeControl, RefusesUnknownAndMalformedReplies)
{
    struct Case
    {
        QByteArray reply;
        QString shown;
    };
    // The shown text runs from "TDS" up to the comma, or to the end without one. Without "TDS" the
    // whole reply appears, comma included.
    const Case cases[] = {
        {"TEK/TDS 540,CF:91.1CT FV:v2.1e", "TDS 540"},
        {"TEK/TDS 4X0", "TDS 4X0"},        // no comma after the model
        {"tds 420a,x", "tds 420a,x"},      // found by the search, but no "TDS" in capitals
    };
    for (const Case &c : cases) {
        SimStation s;
        s.bus().attach(1, std::make_shared<RecordingDevice>(QMap<QByteArray, QByteArray>{{"ID?", c.reply}}));
        // Opened by address, because a search for "TDS 4" would not find the TDS 540.
        s.station().scope.ScopeDevice = static_cast<int16_t>(s.openDevice(1));
        EXPECT_THROW(IdentifyScope(s.station()), ProgramEnded) << c.reply.toStdString();
        ASSERT_EQ(s.op().questions().size(), 1);
        EXPECT_EQ(s.op().questions()[0].title, "TDS");
        EXPECT_EQ(s.op().questions()[0].text, c.shown + " is currently NOT supported.");
        EXPECT_EQ(s.op().questions()[0].flags, 16);
    }
}

TEST_F(ScopeControl, FirmwareIsUpToFiveCharactersAfterTheMarker)
{
    startWith("TEK/TDS 420A,CF:91.1CT FV:v2.1e");
    EXPECT_EQ(ReadScopeFirmware(st()), "2.1e");
    // Six characters follow "FV:v" here, so the final "e" is dropped; the four of "2.1e" above fit
    // whole.
    scope->answers()["ID?"] = "TEK/TDS 420A,CF:91.1CT FV:v1.0.2e";
    EXPECT_EQ(ReadScopeFirmware(st()), "1.0.2");
    scope->answers()["ID?"] = "TEK/TDS 420A";
    EXPECT_EQ(ReadScopeFirmware(st()), "");
}

TEST_F(ScopeControl, InitialisationAndResetSendTheirSequences)
{
    startWith("TEK/TDS 420A,CF:91.1CT FV:v2.1e");
    IdentifyScope(st());
    // Drops the identification traffic, since the comparison below is exact in content and order.
    scope->received.clear();
    const double before = sim.clock().now();
    InitScope(st());
    const QList<QByteArray> init{"FAC", "DESE 65", "*ESE 65", "*SRE 32", "*OPC?", "HEAD 0", "CH1:COUP GND", "CLEARM"};
    EXPECT_EQ(scope->received, init);
    EXPECT_GE(sim.clock().now() - before, 2.0);
    EXPECT_EQ(sim.op().notes(), (QStringList{"Initializing TDS 420A", "+Please Wait ...", ""}));

    scope->received.clear();
    ResetScope(st());
    const QList<QByteArray> reset{"*RST", "*OPC?", "*CLS", "CLEARM"};
    EXPECT_EQ(scope->received, reset);
    EXPECT_TRUE(sim.op().questions().isEmpty());
}

TEST(ChannelLabels, AreSixCharactersWide)
{
    // Numbers outside 1 to 6 give six blanks rather than an empty text, which keeps the width
    // constant.
    const std::pair<int, const char *> cases[] = {
        {1, "CH 1  "}, {4, "CH 4  "}, {5, "EXT   "}, {6, "EXT/10"}, {0, "      "}, {7, "      "}, {-1, "      "}};
    for (const auto &[n, label] : cases)
        EXPECT_EQ(ChannelLabel(n), label) << n;
}

} // namespace
