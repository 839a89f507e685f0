// The instrument models: identification as discovery asks, the command families, status bytes after
// a refused command, output limits, hostile messages and injected faults.
#include "BenchFixture.h"
#include "SimBusHelpers.h"

#include "sim/At5010Attenuator.h"
#include "sim/Cg5011Generator.h"
#include "sim/Fluke5100Calibrator.h"
#include "sim/Si5020Scanner.h"
#include "sim/SimErrorLog.h"
#include "sim/SimSignalGenerator.h"

using namespace SimBusHelpers;

namespace {

// With exact set, the trimmed reply must equal expected. Otherwise the reply is upper-cased and
// searched for it, so expected has to be written in capitals.
struct IdCase
{
    const char *generator;   // profile's generator model
    const char *section;
    const char *query;
    const char *expected;
    bool exact;
};

const IdCase kIdCases[] = {
    {"SME03", "Attenuator", "ID?", "AT5010", false},
    {"SME03", "CalibrationGenerator", "ID?", "CG50", false},
    {"SME03", "Calibrator", "ID?", "0.", true},
    {"SME03", "Generator", "*IDN?", "SME03", false},
    {"SME02", "Generator", "*IDN?", "SME02", false},
    {"6060B", "Generator", "ID?", "606", false},
    {"6062A", "Generator", "ID??", "6062A", true},
    {"SG5030", "Generator", "ID?", "SG5030", false},
    {"SME03", "Router1", "ID?", "SI5020", false},
    {"SME03", "Router2", "ID?", "SI5020", false},
};

} // namespace

class InstrumentTest : public BenchFixture
{
};

TEST_F(InstrumentTest, EachInstrumentIdentifiesItselfAsDiscoveryAsks)
{
    for (const IdCase &c : kIdCases) {
        SCOPED_TRACE(std::string(c.generator) + " " + c.section + " " + c.query);
        build(QStringLiteral("auto"), [&](BenchProfile &p) {
            p.set(QStringLiteral("Generator"), QStringLiteral("Model"), QLatin1String(c.generator));
        });
        const int ud = open(QLatin1String(c.section), 11);
        // Discovery's probe: selected device clear, serial poll, 0.1 s, the query, one read.
        sim.bus().ibclr(ud);
        poll(sim.bus(), ud);
        // Without this pause the calibration generator's row fails, since that instrument loses a
        // query sent right after a device clear.
        sim.clock().advance(0.1);
        write(sim.bus(), ud, c.query);
        QByteArray reply = read(sim.bus(), ud);
        reply = reply.trimmed();
        if (c.exact)
            EXPECT_EQ(reply, QByteArray(c.expected));
        else
            EXPECT_TRUE(reply.toUpper().contains(c.expected)) << reply.constData();
        EXPECT_TRUE(sim.bus().errorLog().isEmpty()) << sim.bus().errorLog().describe().toStdString();
        bench.reset();
    }
}

// The same clear and query are done twice, first with no time between them and then with 0.1 s.
// The second clear also shows that the lost query leaves the instrument able to answer.
TEST_F(InstrumentTest, CalibrationGeneratorLosesAQueryRightAfterADeviceClear)
{
    build();
    const int ud = open(QStringLiteral("CalibrationGenerator"), 11);
    sim.bus().ibclr(ud);
    write(sim.bus(), ud, "ID?");
    EXPECT_TRUE(read(sim.bus(), ud).isEmpty());
    sim.bus().ibclr(ud);
    sim.clock().advance(0.1);
    EXPECT_TRUE(query(sim.bus(), ud, "ID?").contains("CG5011"));
}

TEST_F(InstrumentTest, ForeignIdentificationQueriesAreFlaggedButNotCountedAgainstTheProgram)
{
    build();
    const int sme = open(QStringLiteral("Generator"));
    const int router = open(QStringLiteral("Router1"));
    // The masks let the generator request service: *ESE 32 passes command errors on to the status
    // byte, and *SRE 48 is 32 + 16, an error event or a waiting reply.
    write(sim.bus(), sme, "*ESE 32;*SRE 48");
    EXPECT_TRUE(query(sim.bus(), sme, "ID?").isEmpty());
    // 96 is 64 + 32, the service request with the error event. The router needs no masks set and
    // reports 97, one more in the lowest bit.
    EXPECT_EQ(poll(sim.bus(), sme), 96);
    EXPECT_TRUE(query(sim.bus(), router, "*IDN?").isEmpty());
    EXPECT_EQ(poll(sim.bus(), router), 97);
    // Discovery tries both query forms, so a refusal of the wrong one shows in the status byte but
    // must leave the log empty. Other refused commands do get an entry, as the error cases below
    // expect.
    EXPECT_TRUE(sim.bus().errorLog().isEmpty());
}

namespace {

struct ErrorCase
{
    const char *section;
    const char *setup;       // sent first (may be empty)
    const char *message;
    int statusByte;          // serial poll right after the message
    bool replyExpected;      // part of the message still answers
};

// A refusal gives 96 on the generator and 97 on the other instruments. Where a valid query stands
// before the bad part, its reply is still waiting at the poll and adds 16, giving 112 and 113.
const ErrorCase kErrorCases[] = {
    {"Generator", "*ESE 32;*SRE 48", "FREQ:BOGUS 5", 96, false},
    {"Generator", "*ESE 32;*SRE 48", "*IDN?;OUTP MAYBE", 112, true},
    {"Generator", "*ESE 32;*SRE 48", "POWER:LEV?:X", 96, false},
    {"Attenuator", "", "ATTENUATE 4 5", 97, false},
    {"Attenuator", "", "ID?;BOGUS", 113, true},
    {"CalibrationGenerator", "", "MODE SQUARE", 97, false},
    {"Calibrator", "", "+5Q,N", 97, false},
    {"Router1", "", "CLOSE A1,E9", 97, false},
    {"Router2", "", "CLOSE", 97, false},
};

} // namespace

TEST_F(InstrumentTest, ARefusedCommandSetsTheStatusBitsIsRecordedAndAnswersNothing)
{
    for (const ErrorCase &c : kErrorCases) {
        SCOPED_TRACE(std::string(c.section) + ": " + c.message);
        build();
        const int ud = open(QLatin1String(c.section));
        if (*c.setup)
            write(sim.bus(), ud, c.setup);
        // The status has to be 0 after the setup, so that the value polled below can come from the
        // tested message alone.
        EXPECT_EQ(poll(sim.bus(), ud), 0);
        write(sim.bus(), ud, c.message);
        // Polled before the read, because taking the reply away would also take away the 16 that
        // marks it as waiting.
        EXPECT_EQ(poll(sim.bus(), ud), c.statusByte);
        // One message makes one entry. The count starts from nothing because build clears the log.
        EXPECT_EQ(sim.bus().errorLog().entries().size(), 1);
        EXPECT_EQ(read(sim.bus(), ud).isEmpty(), !c.replyExpected);
        // Polled once, the request is gone.
        EXPECT_EQ(poll(sim.bus(), ud) & 64, 0);
        bench.reset();
    }
}

// *CLS has to clear the refused DESE and its error while leaving the masks alone, so *ESE? still
// answers 32 afterwards.
TEST_F(InstrumentTest, SyntaxCheckSetUpAndClearAsTheTerminalDoesThem)
{
    build();
    const int ud = open(QStringLiteral("Generator"));
    // "DESE" belongs to the oscilloscopes: the generator refuses it, *CLS clears that again.
    for (const char *setup : {"DESE 32", "*ESE 32", "*SRE 48"})
        write(sim.bus(), ud, setup);
    write(sim.bus(), ud, "*CLS");
    EXPECT_EQ(poll(sim.bus(), ud), 0);
    EXPECT_EQ(query(sim.bus(), ud, "*ESE?"), QByteArray("32"));
    EXPECT_EQ(poll(sim.bus(), ud), 0);
    write(sim.bus(), ud, "SYST:ERR?");
    // 80 is 64 + 16. The request is raised because the 48 sent with *SRE includes the 16 of a
    // waiting reply.
    EXPECT_EQ(poll(sim.bus(), ud), 80);  // a reply waits: MAV with the request
    EXPECT_EQ(read(sim.bus(), ud).trimmed(), QByteArray("0,\"No error\""));
}

TEST_F(InstrumentTest, CommandFamiliesSetTheInstruments)
{
    build();
    // Opens a new handle for each message, so the checks below depend on the state kept in the
    // instrument, not on one handle.
    auto send = [&](const char *section, const QByteArray &message) { write(sim.bus(), open(QLatin1String(section)), message); };
    send("Attenuator", "ATT  400");
    EXPECT_DOUBLE_EQ(bench->attenuator()->factor(), 400);
    send("Attenuator", "INIT");
    EXPECT_DOUBLE_EQ(bench->attenuator()->factor(), 1);

    // One marker per 1E-08 s is 1 / 10 ns = 100 MHz.
    send("CalibrationGenerator", "MODE MKRS;U/D 1E-08;OUT ON");
    Signal marks = bench->calGenerator()->mainOutput();
    EXPECT_EQ(marks.waveform, Waveform::Markers);
    EXPECT_NEAR(marks.frequency, 100e6, 1e3);
    // OUT OFF silences the main output only; the trigger output goes on giving markers.
    send("CalibrationGenerator", "OUT OFF");
    EXPECT_EQ(bench->calGenerator()->mainOutput().waveform, Waveform::None);
    EXPECT_EQ(bench->calGenerator()->triggerOutput().waveform, Waveform::Markers);

    send("Generator", "*RST");
    send("Generator", "UNIT:POW V");
    // The level is in volts rms: .1767767 x 2 x sqrt(2) = 0.5 Vpp. The check multiplies this by
    // gainAt, because the model's output is not flat over frequency.
    send("Generator", "POW .1767767V;FREQ 5E+07;OUTP ON");
    const Signal sine = bench->generator()->outputSignal();
    EXPECT_EQ(sine.waveform, Waveform::Sine);
    EXPECT_NEAR(sine.amplitude, 0.5 * bench->generator()->gainAt(50e6), 1e-6);
    EXPECT_NEAR(sine.frequency, 50e6, 100);
    // The same settings in long form with units. The colon after the semicolon goes back to the
    // top of the command tree, without which POWER would be looked up below SOURCE:FREQUENCY.
    send("Generator", ":SOURCE:FREQUENCY:CW 1 MHZ;:POWER:LEVEL:IMMEDIATE:AMPLITUDE -10 DBM");
    EXPECT_NEAR(bench->generator()->outputSignal().frequency, 1e6, 1);

    // The comma at the end of the relay list has to be accepted, since the routes sent in
    // SignalPathTest end that way too.
    send("Router1", "INIT;CLOSE A1,B2,");
    EXPECT_EQ(bench->router(1)->closedRelays(), QStringList({QStringLiteral("A1"), QStringLiteral("B2")}));
    send("Router1", "OPEN B2");
    EXPECT_EQ(bench->router(1)->closedRelays(), QStringList({QStringLiteral("A1")}));
    EXPECT_TRUE(sim.bus().errorLog().isEmpty()) << sim.bus().errorLog().describe().toStdString();
}

// The set value and the operating state change as soon as the string arrives, but the output
// signal appears only after settling. Code that looks at outputSignal() must therefore advance the
// clock first; 1 s is enough here.
TEST_F(InstrumentTest, CalibratorTakesItsCodeStringsAndSettles)
{
    build();
    const int ud = open(QStringLiteral("Calibrator"));
    write(sim.bus(), ud, "CC+5V,N");
    Fluke5100Calibrator *cal = bench->calibrator();
    EXPECT_TRUE(cal->operating());
    EXPECT_DOUBLE_EQ(cal->output().value, 5.0);
    EXPECT_EQ(cal->outputSignal().waveform, Waveform::None);  // still settling from standby
    sim.clock().advance(1.0);
    EXPECT_NEAR(cal->outputSignal().offset, 5.0, 0.001);
    // Sent without CC, so the value changes while the calibrator is operating. CC alone, further
    // down, ends operation.
    write(sim.bus(), ud, "-.35V,N");
    sim.clock().advance(1.0);
    EXPECT_NEAR(cal->outputSignal().offset, -0.35, 0.0001);
    write(sim.bus(), ud, "CC");
    EXPECT_FALSE(cal->operating());
    EXPECT_TRUE(sim.bus().errorLog().isEmpty()) << sim.bus().errorLog().describe().toStdString();
}

namespace {

struct LimitCase
{
    const char *generator;
    const char *section;
    const char *message;
};

// The rows lie beyond either end of a range: the attenuator refuses both 2000 and .5, the SME03
// both 4E9 and 1000 Hz. Some limits belong to the model, so the generator is named in each row.
const LimitCase kLimitCases[] = {
    {"SME03", "Attenuator", "ATT 2000"},
    {"SME03", "Attenuator", "ATT .5"},
    {"SME03", "Generator", "POW 2V"},
    {"SME03", "Generator", "FREQ 4E9"},
    {"SME02", "Generator", "FREQ 2.5E9"},
    {"SME03", "Generator", "FREQ 1000"},
    {"6060B", "Generator", "AP 1.5V"},
    {"6060B", "Generator", "FR 1.2GZ"},
    {"SG5030", "Generator", "AMPL 6"},
    {"SG5030", "Generator", "FRE 6E8"},
    {"SME03", "Calibrator", "+1200V,N"},
    {"SME03", "Calibrator", "5V1E6H,N"},
    {"SME03", "CalibrationGenerator", "MODE MKRS;U/D 10"},
};

} // namespace

TEST_F(InstrumentTest, SettingsOutsideTheRangeAreRefusedAndChangeNothing)
{
    for (const LimitCase &c : kLimitCases) {
        SCOPED_TRACE(std::string(c.generator) + " " + c.section + ": " + c.message);
        build(QStringLiteral("auto"), [&](BenchProfile &p) {
            p.set(QStringLiteral("Generator"), QStringLiteral("Model"), QLatin1String(c.generator));
        });
        const int ud = open(QLatin1String(c.section));
        write(sim.bus(), ud, c.message);
        ASSERT_EQ(sim.bus().errorLog().entries().size(), 1);
        // These are the values of a freshly built bench. All three are checked whichever
        // instrument was addressed, so a message that reached the wrong one would show as well.
        EXPECT_EQ(bench->attenuator()->factor(), 1.0);
        EXPECT_EQ(bench->generator()->outputSignal().waveform, Waveform::None);
        EXPECT_FALSE(bench->calibrator()->operating());
        bench.reset();
    }
}

// One bench serves all sections, so the log is cleared for each. The three messages are all 256
// byte values, 1 MiB of one letter, and 2^18 repeats of a four-byte query, again 1 MiB.
TEST_F(InstrumentTest, AnyByteStringIsAnsweredOrRefusedAndTheInstrumentGoesOn)
{
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary.append(static_cast<char>(i));
    const QByteArray huge(1 << 20, 'A');
    const QByteArray hugeQueries = QByteArray("ID?;").repeated(1 << 18);
    const char *sections[] = {"Attenuator", "CalibrationGenerator", "Calibrator", "Generator", "Router1"};
    build();
    for (const char *section : sections) {
        SCOPED_TRACE(section);
        const int ud = open(QLatin1String(section));
        sim.bus().errorLog().clear();
        for (const QByteArray &message : {binary, huge, hugeQueries}) {
            write(sim.bus(), ud, message);
            // Not even the repeated ID? gets an answer: the oversized message is refused as a
            // whole and adds one entry to the log.
            EXPECT_TRUE(read(sim.bus(), ud).isEmpty());
        }
        EXPECT_EQ(sim.bus().errorLog().entries().size(), 3);
        // An empty message is no error, so the count stays at 3.
        write(sim.bus(), ud, QByteArray());
        EXPECT_EQ(sim.bus().errorLog().entries().size(), 3);
        // Unterminated (EOI only) and terminated messages both count.
        const QByteArray id = QLatin1String(section) == QLatin1String("Generator") ? "*IDN?" : "ID?";
        sim.bus().ibclr(ud);
        // The wait is needed after the clear, or the calibration generator would lose the query
        // that follows.
        sim.clock().advance(0.2);
        EXPECT_FALSE(query(sim.bus(), ud, id).isEmpty());
        EXPECT_FALSE(query(sim.bus(), ud, id + "\r\n").isEmpty());
    }
}

// Each fault sits on a different instrument, so one bench can show all three without one hiding
// another.
TEST_F(InstrumentTest, InjectedFaultsSilenceSlowOrGarble)
{
    build(QStringLiteral("auto"), [](BenchProfile &p) {
        p.set(QStringLiteral("Attenuator"), QStringLiteral("SilentAfter"), QStringLiteral("2"));
        p.set(QStringLiteral("Router1"), QStringLiteral("ReplyDelay"), QStringLiteral("2"));
        p.set(QStringLiteral("Router2"), QStringLiteral("Garbage"), QStringLiteral("1"));
    });
    const int att = open(QStringLiteral("Attenuator"));
    EXPECT_FALSE(query(sim.bus(), att, "ID?").isEmpty());
    EXPECT_FALSE(query(sim.bus(), att, "ID?").isEmpty());
    // SilentAfter is 2, so the first two queries are answered and the third is not.
    EXPECT_TRUE(query(sim.bus(), att, "ID?").isEmpty());

    const int slowShort = open(QStringLiteral("Router1"), 11);  // 1 s timeout
    // The reply takes 2 s, longer than the 1 s timeout of this handle but within the 3 s of the
    // next, which is opened to the same instrument.
    EXPECT_TRUE(query(sim.bus(), slowShort, "ID?").isEmpty());
    const int slowLong = open(QStringLiteral("Router1"), 12);   // 3 s timeout
    // Simulated time is measured, so the test does not itself wait for two seconds.
    const double before = sim.clock().now();
    EXPECT_TRUE(query(sim.bus(), slowLong, "ID?").contains("SI5020"));
    EXPECT_GE(sim.clock().now() - before, 2.0);

    const QByteArray garbage = query(sim.bus(), open(QStringLiteral("Router2")), "ID?");
    // Garbage still counts as a reply: the read must return something, just not the
    // identification.
    EXPECT_FALSE(garbage.isEmpty());
    EXPECT_FALSE(garbage.contains("SI5020"));
}
