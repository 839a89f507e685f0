// The bench's wiring: sources routed by the program's router commands (or by hand) reach the
// oscilloscope's inputs with the instruments' errors, the cables' delays and the relays' faults.
#include "BenchFixture.h"
#include "SimBusHelpers.h"

#include "core/DataFolders.h"
#include "sim/TdsScope.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

using namespace SimBusHelpers;

class SignalPathTest : public BenchFixture
{
protected:
    // What the program's router driver sends for a route on this bench's SI5020.cfg.
    void route(const QByteArray &first, const QByteArray &second)
    {
        write(sim.bus(), open(QStringLiteral("Router1")), first);
        write(sim.bus(), open(QStringLiteral("Router2")), second);
        // This second also lets a calibrator set before the call settle. The stuck-relay cases
        // depend on it, as they read the signal straight after routing.
        sim.clock().advance(1.0);
    }
};

TEST_F(SignalPathTest, CalibratorRoutedToChannelOneReadsFiveVoltsOnTheOscilloscope)
{
    build();
    // Route "CH1,CALIB": CH1 is A1 on the first scanner, CALIB is C1, sent to the second as A1.
    route("INIT;CLOSE A1,", "INIT;CLOSE A1,");
    write(sim.bus(), open(QStringLiteral("Calibrator")), "+5V,N");
    sim.clock().advance(1.0);
    const Signal at = bench->signalPath().signalAt(ScopeInput::CH1);
    EXPECT_EQ(at.waveform, Waveform::DC);
    EXPECT_NEAR(at.offset, 5.0, 0.005);
    EXPECT_EQ(bench->signalPath().signalAt(ScopeInput::CH2).waveform, Waveform::None);

    const int scope = open(QStringLiteral("Scope"));
    write(sim.bus(), scope, "HEAD OFF;CH1:SCA 2;OFFS 0;:ACQ:MODE SAM");
    write(sim.bus(), scope, "MEASU:IMM:SOU CH1;TYP MEAN");
    // Gives the oscilloscope simulated time to acquire with the new settings before the mean is
    // asked for.
    sim.clock().advance(2.0);
    const double mean = query(sim.bus(), scope, "MEASU:IMM:VAL?").toDouble();
    EXPECT_NEAR(mean, 5.0, 0.1);
    EXPECT_TRUE(sim.bus().errorLog().isEmpty()) << sim.bus().errorLog().describe().toStdString();
}

TEST_F(SignalPathTest, RoutesFollowTheRelays)
{
    struct Case
    {
        const char *first;
        const char *second;
        ScopeInput input;
        Waveform expected;
    };
    // The calibration generator and the probe calibrator output need two relays on the second
    // scanner, such as A3 with B3, and the second row shows that A3 alone carries nothing. Two
    // sources closed onto one line give no signal rather than a sum.
    const Case cases[] = {
        {"INIT;CLOSE A1,A2,", "INIT;CLOSE A3,B3,", ScopeInput::CH2, Waveform::Edge},      // CH1,CH2,CG
        {"INIT;CLOSE A1,A2,", "INIT;CLOSE A3,", ScopeInput::CH1, Waveform::None},         // return relay open
        {"INIT;CLOSE A5,", "INIT;CLOSE A2,", ScopeInput::AUX, Waveform::Sine},            // AUXTR,SG
        {"INIT;CLOSE A1,", "INIT;CLOSE A1,A2,", ScopeInput::CH1, Waveform::None},         // two sources short
        {"INIT;CLOSE A1,", "INIT;CLOSE A4,", ScopeInput::CH1, Waveform::Markers},         // CGTR
        {"INIT;CLOSE A1,", "INIT;CLOSE A5,B5,", ScopeInput::CH1, Waveform::Square},       // PRCAL
        {"INIT", "INIT", ScopeInput::CH1, Waveform::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        build();
        // All three instruments are switched on in every row, so a None is caused by the relays
        // and not by a source that is off.
        write(sim.bus(), open(QStringLiteral("CalibrationGenerator")), "MODE EDGE;FREQ  1.0E+6;OUT ON");
        write(sim.bus(), open(QStringLiteral("Generator")), "FREQ 1E7;OUTP ON");
        write(sim.bus(), open(QStringLiteral("Calibrator")), "+1V,N");
        route(c.first, c.second);
        // Sent after the route because this row looks at the trigger output, which needs marker
        // mode instead of the edge set above.
        if (c.expected == Waveform::Markers)
            write(sim.bus(), open(QStringLiteral("CalibrationGenerator")), "MODE MKRS;U/D  .01;TRIG NORM");
        EXPECT_EQ(bench->signalPath().signalAt(c.input).waveform, c.expected);
        bench.reset();
    }
}

TEST_F(SignalPathTest, ARelayThatDoesNotCloseKeepsTheSignalAway)
{
    build(QStringLiteral("auto"), [](BenchProfile &p) { p.set(QStringLiteral("Router2"), QStringLiteral("StuckOpen"), QStringLiteral("A1")); });
    write(sim.bus(), open(QStringLiteral("Calibrator")), "+5V,N");
    route("INIT;CLOSE A1,", "INIT;CLOSE A1,");
    EXPECT_EQ(bench->signalPath().signalAt(ScopeInput::CH1).waveform, Waveform::None);
    // The scanner accepts the CLOSE without complaint, so a stuck relay can be noticed only by the
    // missing signal.
    EXPECT_TRUE(sim.bus().errorLog().isEmpty());
}

TEST_F(SignalPathTest, AStuckRelayCutsOnlyTheRoutesThatUseIt)
{
    // The calibrator (C1, the second scanner's A1) routed to a channel (A1 ... A4 of the first).
    struct Case
    {
        const char *router;
        const char *stuck;
        ScopeInput input;
        QByteArray channelRelay;
        bool reaches;
    };
    // The channel's relay is on the first scanner and the source's on the second. A stuck A1 on
    // Router1 therefore cuts CH1 alone, while a stuck A1 on Router2 cuts the calibrator from
    // whichever channel is chosen.
    const Case cases[] = {
        {"Router1", "A1", ScopeInput::CH1, "A1", false},
        {"Router1", "A1", ScopeInput::CH2, "A2", true},
        {"Router1", "A1", ScopeInput::CH4, "A4", true},
        {"Router1", "A2", ScopeInput::CH1, "A1", true},
        {"Router2", "A1", ScopeInput::CH2, "A2", false}, // the calibrator's own relay: every route of it
        {"Router2", "A2", ScopeInput::CH2, "A2", true},  // the generator's relay
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.router) + " " + c.stuck + " -> " + c.channelRelay.toStdString());
        build(QStringLiteral("auto"), [&c](BenchProfile &p) {
            p.set(QLatin1String(c.router), QStringLiteral("StuckOpen"), QLatin1String(c.stuck));
        });
        write(sim.bus(), open(QStringLiteral("Calibrator")), "+5V,N");
        // For relay A2 the first scanner receives "INIT;CLOSE A2,". The second message stays the
        // same, since the source is the calibrator in all rows.
        route("INIT;CLOSE " + c.channelRelay + ",", "INIT;CLOSE A1,");
        const Signal at = bench->signalPath().signalAt(c.input);
        if (c.reaches) {
            EXPECT_EQ(at.waveform, Waveform::DC);
            EXPECT_NEAR(at.offset, 5.0, 0.005);
        } else {
            EXPECT_EQ(at.waveform, Waveform::None);
        }
        bench.reset();
    }
}

TEST_F(SignalPathTest, CompensatedGeneratorDriveGivesTheWantedAmplitudeThroughTheAttenuator)
{
    build();
    // What the program does for SetSG(50, 0.006) in automatic mode: factor 400 and the flatness
    // table's output amplitude of frequency point 2.
    const QStringList table = bench->flatnessFileText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(table.size(), 22);
    // Empty lines were dropped in the split, so index 2 counts filled lines from 0. The first
    // column is a peak-to-peak voltage.
    const double output = table.at(2).section(QLatin1Char(','), 0, 0).toDouble();
    // A sine's rms value is its peak-to-peak value over 2 x sqrt(2). With flat output the drive
    // would be 0.006 x 400 = 2.4 Vpp, or 0.849 V rms; the table's value differs from that by the
    // generator's error at this frequency.
    const double rms = output / (2.0 * std::sqrt(2.0));
    write(sim.bus(), open(QStringLiteral("Generator")), "UNIT:POW V");
    write(sim.bus(), open(QStringLiteral("Generator")), "OUTP OFF");
    write(sim.bus(), open(QStringLiteral("Attenuator")), "ATT 400");
    // Seven digits keep the rounding far below the 0.1 % allowed at the input. The output is
    // switched on last in the message, after level and frequency are set.
    write(sim.bus(), open(QStringLiteral("Generator")), "POW " + QByteArray::number(rms, 'g', 7) + "V;FREQ 5E+07;OUTP ON");
    route("INIT;CLOSE A2,", "INIT;CLOSE A2,");  // SG,CH2
    const Signal at = bench->signalPath().signalAt(ScopeInput::CH2);
    EXPECT_EQ(at.waveform, Waveform::Sine);
    EXPECT_NEAR(at.amplitude, 0.006, 0.006 * 0.001);
    // The signal also arrives late, by 5.06 ns on this route.
    EXPECT_NEAR(at.delay, 5.06e-9, 1e-15);
    EXPECT_TRUE(sim.bus().errorLog().isEmpty()) << sim.bus().errorLog().describe().toStdString();
}

TEST_F(SignalPathTest, HandConnectionsTakePrecedenceOverTheRouter)
{
    build(QStringLiteral("manual"));
    BenchSignalPath &path = bench->signalPath();
    EXPECT_EQ(path.signalAt(ScopeInput::CH1).waveform, Waveform::None);
    path.connectByHand(ScopeInput::CH1, BenchSource::ProbeCompensator);
    const Signal probe = path.signalAt(ScopeInput::CH1);
    EXPECT_EQ(probe.waveform, Waveform::Square);
    EXPECT_NEAR(probe.amplitude, bench->scope()->params().probeCompAmplitude, 1e-9);
    path.manual().calibratorVolts = 0.35;
    path.manual().calibratorOn = true;
    // A second connection to CH1 replaces the probe compensator. The volts are set directly on the
    // path, not through the calibrator's commands, so the value arrives without instrument error
    // and needs no settling time.
    path.connectByHand(ScopeInput::CH1, BenchSource::Calibrator);
    EXPECT_NEAR(path.signalAt(ScopeInput::CH1).offset, 0.35, 1e-12);
}

TEST_F(SignalPathTest, CalibrationFilesDescribeThisBench)
{
    QTemporaryDir folder;
    build();
    // Written to a temporary folder that is removed with its object, so the real calibration
    // folder is not touched here.
    ASSERT_TRUE(bench->writeCalibrationFiles(folder.path()));
    QFile cfg(QDir(folder.path()).filePath(QStringLiteral("SI5020.cfg")));
    ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
    const QByteArray config = cfg.readAll();
    for (const char *point : {"CH1:", "CH2:", "CH3:", "CH4:", "CALIB:", "SG:", "CG:", "CGTR:", "PRCAL:", "AUXTR:"})
        EXPECT_TRUE(config.contains(QByteArray("\n") + point) || config.startsWith(point)) << point;
    // The flatness file takes its name from the generator, so it changes with the model on the
    // bench.
    EXPECT_TRUE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("R&S SME03.dat"))));

    QFile skew(QDir(folder.path()).filePath(QStringLiteral("SysSkew.dat")));
    ASSERT_TRUE(skew.open(QIODevice::ReadOnly));
    QList<double> values;
    for (const QByteArray &line : skew.readAll().split('\n'))
        for (const QByteArray &v : line.split(','))
            if (!v.trimmed().isEmpty())
                values.append(v.toDouble());
    // The values form a 4 x 4 table read row by row, with row and column both running over the
    // channels. Index 1 is row 1, column 2; index 11 = 2 x 4 + 3 is row 3, column 4. The count is
    // asserted first because at() needs those entries to exist.
    ASSERT_EQ(values.size(), 16);
    const BenchSignalPath &path = bench->signalPath();
    // Entry (1, 2) corrects CH2's edge for its longer cable: delay(CH1) - delay(CH2).
    EXPECT_NEAR(values.at(1), path.cableDelay(ScopeInput::CH1) - path.cableDelay(ScopeInput::CH2), 1e-15);
    EXPECT_NEAR(values.at(11), path.cableDelay(ScopeInput::CH3) - path.cableDelay(ScopeInput::CH4), 1e-15);

    // path refers into this bench and must not be used after the reset.
    bench.reset();
    build(QStringLiteral("auto"), [](BenchProfile &p) { p.set(QStringLiteral("Generator"), QStringLiteral("Model"), QStringLiteral("SG5030")); });
    EXPECT_EQ(bench->generatorName(), QStringLiteral("SG 5030"));
    // The table's length depends on the model: 12 lines here, against the 22 the SME03 has in the
    // attenuator case above.
    EXPECT_EQ(bench->flatnessFileText().count(QLatin1Char('\n')), 12);
}

TEST_F(SignalPathTest, TheDefaultBenchWritesIntoTheCalibrationFolder)
{
    // With writeFiles set, building the bench is enough to write the files, this time into the
    // folder the program itself reads from.
    build(QStringLiteral("auto"), {}, true);
    EXPECT_TRUE(QFile::exists(QDir(CalibrationFolder()).filePath(QStringLiteral("SI5020.cfg"))));
}
