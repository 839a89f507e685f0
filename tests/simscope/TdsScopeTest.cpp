/*
 * Drives one simulated oscilloscope by its text commands and compares replies, status bits, events
 * and measured values with those expected of the instrument. A test builds a ScopeBench, puts
 * signals on its path, writes settings and then queries; the time that acquisitions need passes on
 * a simulated clock. Failures show in two places: the bus's error log lists what went wrong on the
 * bus, while the scope's own registers and event queue are read by query. Loops over a table of
 * cases build a new bench for each row, so no setting leaks into the next.
 */
#include "ScopeBench.h"

#include "bus/GpibConstants.h"
#include "sim/BenchProfile.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The model text and firmware as the program takes them from the identification reply.
QString modelOf(const QByteArray &reply)
{
    // In "TEK/TDS 420A,..." the name starts at 4 and the comma is at 12, so the 8 characters "TDS
    // 420A" are returned. Without "TDS" or a comma after it the result is empty.
    const qsizetype p = reply.indexOf("TDS");
    const qsizetype q = reply.indexOf(',', p);
    return p < 0 || q < 0 ? QString() : QString::fromLatin1(reply.mid(p, q - p));
}

QString firmwareOf(const QByteArray &reply)
{
    const qsizetype p = reply.indexOf("FV");
    // Skips "FV" and the two characters after it, then takes up to five. mid() stops at the end of
    // the reply, so a four-character version such as "2.1e" comes back without padding.
    return p < 0 ? QString() : QString::fromLatin1(reply.mid(p + 4, 5));
}

} // namespace

TEST(TdsScopeIdentity, EveryModelAnswersIdInItsOwnFormat)
{
    const struct
    {
        const char *model;
        int channels;
    } cases[] = {{"410", 2}, {"420", 4}, {"460", 4}, {"410A", 2}, {"420A", 4}, {"430A", 4}, {"460A", 4}};
    for (const auto &c : cases) {
        TdsParams params;
        params.model = QString::fromLatin1(c.model);
        params.firmware = QStringLiteral("2.1e");
        ScopeBench bench(params);
        const QByteArray id = bench.query("ID?");
        SCOPED_TRACE(id.constData());
        EXPECT_TRUE(id.contains("TDS 4"));
        EXPECT_EQ(modelOf(id), QStringLiteral("TDS ") + params.model);
        EXPECT_EQ(firmwareOf(id), QStringLiteral("2.1e"));
        EXPECT_TRUE(bench.query("*IDN?").startsWith("TEKTRONIX,TDS " + params.model.toLatin1() + ','));
        // Only the four-channel models have CH3 and CH4.
        bench.write("SEL:CH3 ON");
        // The log covers the whole bench, so on a four-channel model this also proves that ID? and
        // *IDN? were accepted. On the 410 and 410A the CH3 command must leave an entry.
        EXPECT_EQ(bench.bus().errorLog().isEmpty(), c.channels == 4);
    }
}

TEST(TdsScopeCommands, ShortLongAndIntermediateFormsAreAccepted)
{
    // The query spells the header differently from the command, so both spellings have to lead to
    // the same setting. After a semicolon the next header continues in the same branch
    // ("CH1:OFFSET?;BANDWIDTH?" asks CH1 twice); a leading colon goes back to the root.
    const struct
    {
        const char *command;
        const char *query;
        const char *reply;
    } cases[] = {
        {"ACQ:MOD AVE", "ACQUIRE:MODE?", "AVERAGE"},
        {"ACQUIRE:MODE HIRES", "ACQ:MOD?", "HIRES"},
        {"acq:mode peak", "ACQU:MODE?", "PEAKDETECT"},
        {"ACQ:NUMAV 48", "ACQUIRE:NUMAVG?", "48"},
        {"HOR:MAI:SCA 2E-9", "HORIZONTAL:MAIN:SECDIV?", "2.0E-9"},
        {"HORIZONTAL:MAIN:SECDIV 5E-6", "HOR:MAI:SCA?", "5.0E-6"},
        {"HOR:SCA .5E-6", "HOR:MAI:SEC?", "5.0E-7"},
        {"MEASU:MEAS1:TYP FREQ", "MEASUREMENT:MEAS1:TYPE?", "FREQUENCY"},
        {"MEASUREMENT:MEAS2:TYPE PK2PK", "MEASU:MEAS2:TYP?", "PK2PK"},
        {"MEASUR:MEAS3:TYPE MINI", "MEASU:MEAS3:TYP?", "MINIMUM"},
        {"MEASU:METH MINM", "MEASUREMENT:METHOD?", "MINMAX"},
        {"TRIG:MAI:EDGE:SOU AUX", "TRIGGER:MAIN:EDGE:SOURCE?", "AUXILIARY"},
        {"TRIG:MAIN:EDGE:COUP HFR", "TRIG:MAI:EDGE:COUP?", "HFREJ"},
        {"CH1:SCA .001;OFFS  1;BAN TWE", "CH1:OFFSET?;BANDWIDTH?", "1.0E0;TWENTY"},
        {"HOR:MOD DELAYE;DELA:SCA 5E-7", "HOR:DEL:SEC?;:HOR:MODE?", "5.0E-7;DELAYED"},
        {"HOR:SCA 1E-7;SCA 5E-5", "HOR:DEL:SCA?", "1.0E-7"},   // the delayed sweep follows a faster main one
        {"CURS:FUNC PAI;PAI:POSITION1 0;POSITION2 -1.5E-07", "CURS:PAI:POSITION2?", "-1.5E-7"},
        {"SEL:CH2 ON", "SELECT:CONTROL?", "CH2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        ScopeBench bench;
        bench.write("HEAD OFF");
        bench.write(c.command);
        // The reply is compared as text, which also fixes the number format: .5E-6 has to come
        // back as 5.0E-7.
        EXPECT_EQ(bench.query(c.query), QByteArray(c.reply));
        EXPECT_TRUE(bench.bus().errorLog().isEmpty()) << qPrintable(bench.bus().errorLog().describe());
    }
}

TEST(TdsScopeCommands, MalformedCommandsAreCommandErrors)
{
    // Near misses of valid commands: wrong abbreviations, unknown words, missing or wrong
    // arguments, and channels or measurements that do not exist.
    const char *cases[] = {
        "MEAS:MEAS1:TYP FREQ",        // shorter than the short form
        "MEASUREMENTS:MEAS1:TYP FREQ", // longer than the long form
        "ACQ:MO SAM",
        "ACQ:MODE SAMPLES",
        "ACQ:MODE",
        "CH5:SCA 1",
        "CH1:SCA volts",
        "MEASU:MEAS1:UNI \"V\"",       // the units can only be asked
        "MEASU:MEAS5:TYP FREQ",
        "TRIG:MAI:EDGE:SOU CH9",
        "SAVE:WAVEFORM CH1,CH2",
        "*IDN",
        "ERRLOG?",                     // the service password was not given
        "BOGUS",
    };
    for (const char *command : cases) {
        SCOPED_TRACE(command);
        ScopeBench bench;
        bench.write(command);
        // ASSERT and not EXPECT, because first() on the next line needs an entry.
        ASSERT_EQ(bench.bus().errorLog().entries().size(), 1);
        EXPECT_EQ(bench.bus().errorLog().entries().first().command, QByteArray(command));
        // Bit 5 (value 32) of the standard event status register is the command error. The mask
        // ignores other bits that may be set.
        EXPECT_EQ(bench.query("*ESR?").toInt() & 32, 32);
    }
}

TEST(TdsScopeCommands, HeaderAndVerboseShapeTheReplies)
{
    ScopeBench bench;
    // Nothing is set before this query, so it also fixes the defaults: headers on, long forms,
    // sample mode.
    EXPECT_EQ(bench.query("ACQ:MOD?"), QByteArray(":ACQUIRE:MODE SAMPLE"));
    bench.write("VERB OFF");
    // VERB OFF shortens the value as well as the header: SAMPLE becomes SAM.
    EXPECT_EQ(bench.query("ACQ:MOD?"), QByteArray(":ACQ:MOD SAM"));
    bench.write("HEAD 0");
    EXPECT_EQ(bench.query("ACQ:MOD?"), QByteArray("SAM"));
    EXPECT_EQ(bench.query("ID?").left(8), QByteArray("TEK/TDS "));
    bench.write("HEADER ON;VERBOSE ON");
    // The ID header has no leading colon, unlike those of the settings.
    EXPECT_TRUE(bench.query("ID?").startsWith("ID TEK/TDS "));
    // Replies to the common commands, which start with an asterisk, carry no header even while
    // headers are on.
    EXPECT_EQ(bench.query("*OPC?"), QByteArray("1"));
    // Two queries in one message give one reply, joined by a semicolon, each part with its full
    // header.
    EXPECT_EQ(bench.query("HOR:MAI:SCA?;:ACQ:NUMAV?"), QByteArray(":HORIZONTAL:MAIN:SCALE 5.0E-4;:ACQUIRE:NUMAVG 16"));
}

TEST(TdsScopeCommands, SettingsQueriesSentBackRestoreTheState)
{
    ScopeBench bench;
    // The settings differ from those after a reset, and headers stay on: a reply with its headers
    // is itself a command that can be sent back.
    bench.write("ACQ:MOD AVE;NUMAV 64;STOPA SEQ");
    bench.write("MEASU:MEAS1:STATE 1;TYP DEL;SOU1 CH2;SOU2 CH3;DEL:EDGE1 FALL;EDGE2 RIS;DIR BACKW");
    bench.write("MEASU:IMM:TYP AMPL;SOU REF2");
    bench.write("MEASU:METH MINM");
    bench.write("CH2:SCA .02;POS -1.5;OFFS .05;COUP AC;BAN TWE;IMP FIF");
    const QByteArrayList queries = {"ACQ?", "MEASU:MEAS1?", "MEASU:IMM?", "MEASU:METH?", "CH2?", "SEL?"};
    QByteArrayList saved;
    for (const QByteArray &q : queries) {
        QByteArray text = bench.query(q);
        // The units field can only be asked, so it is cut out before the text goes back.
        const qsizetype uni = text.indexOf("UNI");
        // Removes the field together with its semicolon, so no empty command is left behind. In
        // "A;UNI x;B" the field starts at 2 and its semicolon is at 7, so 7 - 2 + 1 = 6 characters
        // go and "A;B" remains.
        if (uni >= 0)
            text.remove(uni, text.indexOf(';', uni) - uni + 1);
        saved.append(text);
    }
    bench.write("*RST");
    // Without a change by the reset, the comparison below would pass even if nothing were
    // restored.
    ASSERT_NE(bench.query("ACQ?"), saved.first());
    for (qsizetype i = 0; i + 1 < saved.size(); ++i)
        bench.write(saved.at(i));
    EXPECT_TRUE(bench.bus().errorLog().isEmpty()) << qPrintable(bench.bus().errorLog().describe());
    for (qsizetype i = 0; i + 1 < queries.size(); ++i) {
        QByteArray text = bench.query(queries.at(i));
        const qsizetype uni = text.indexOf("UNI");
        if (uni >= 0)
            text.remove(uni, text.indexOf(';', uni) - uni + 1);
        EXPECT_EQ(text, saved.at(i));
    }
}

TEST(TdsScopeStatus, CommandErrorRequestsServiceWithTheExpectedStatusByte)
{
    const struct
    {
        bool olderFirmware;
        const char *message;
        // The status byte is a sum: 64 requests service, 32 is the event summary, and 16 says that
        // a reply waits, here that of *IDN?. So 96 = 64 + 32 and 112 = 96 + 16; the older firmware
        // adds 1 to both.
        uint8_t expected;
    } cases[] = {
        {false, "CH1:SCALEX 1", 96},
        {false, "*IDN?;CH1:SCALEX 1", 112},
        {true, "CH1:SCALEX 1", 97},
        {true, "*IDN?;CH1:SCALEX 1", 113},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        TdsParams params;
        params.olderFirmware = c.olderFirmware;
        ScopeBench bench(params);
        // The three masks form a chain: DESE lets the command error be recorded, *ESE passes it to
        // the summary bit, and *SRE 48 (32 + 16) lets the summary bit or a waiting reply request
        // service.
        bench.write("DESE 32");
        bench.write("*ESE 32");
        bench.write("*SRE 48");
        // *CLS clears events left from before but not the masks, so the first poll starts from 0.
        bench.write("*CLS");
        EXPECT_EQ(bench.serialPoll(), 0);
        // A valid setting must not request service, so the request below can only come from the
        // faulty message.
        bench.write("CH1:SCA 1");
        EXPECT_FALSE(bench.scope().requestingService());
        bench.write(c.message);
        EXPECT_TRUE(bench.scope().requestingService());
        EXPECT_EQ(bench.serialPoll(), c.expected);
        // The poll clears the request; the event bit stays until *CLS.
        EXPECT_FALSE(bench.scope().requestingService());
        // 0x60 picks the request bit (0x40) and the event summary (0x20); only the second may be
        // left.
        EXPECT_EQ(bench.serialPoll() & 0x60, 0x20);
        EXPECT_EQ(bench.bus().errorLog().entries().size(), 1);
    }
}

TEST(TdsScopeStatus, QueryInErrorGivesNoReply)
{
    ScopeBench bench;
    // Timeout code 11 is 1 s, the time that the read must use up on the simulated clock.
    bench.setTimeoutCode(11);
    const double before = bench.clock().now();
    bool timedOut = false;
    bench.query("MEASU:MEAS1:VALU3?", &timedOut);
    EXPECT_TRUE(timedOut);
    EXPECT_NEAR(bench.clock().now() - before, 1.0, 1e-9);
    // The bad header leaves event 113, undefined header, which can still be asked for after the
    // failed read.
    EXPECT_EQ(bench.query("EVENT?"), QByteArray(":EVENT 113"));
    EXPECT_FALSE(bench.bus().errorLog().isEmpty());
}

TEST(TdsScopeStatus, HostileInputNeverCrashesOrHangs)
{
    QByteArray binary;
    // Every byte value once, including NUL, LF, the semicolon and the quote, so the parser meets
    // control characters and separators in the middle of a message.
    for (int i = 0; i < 256; ++i)
        binary.append(static_cast<char>(i));
    // The cases cover empty and very long messages, runs of separators, an open quote, numbers too
    // large or not numbers at all, and an embedded NUL. The last needs its length of 7 (3 + 1 +
    // 3), since a plain C string would end at the NUL.
    const QByteArray cases[] = {
        QByteArray(),
        binary,
        QByteArray(1 << 20, 'A'),
        QByteArray(100000, ';'),
        QByteArray(100000, ':') + "?",
        "PASSWORD \"unterminated",
        "CH1:SCA 1e999999",
        "CH1:SCA nan",
        "HOR:MAI:SCA -1",
        "CH1:SCA 1;;;;CH1:POS 99999",
        "?",
        "*",
        "CH999999999999:SCA 1",
        QByteArray("ID?\0ID?", 7),
    };
    for (const QByteArray &input : cases) {
        ScopeBench bench;
        // Code 10 is 300 ms: several of these inputs bring no reply, and the read has to give up.
        bench.setTimeoutCode(10);
        bench.write(input);
        bench.read();   // whatever came back, if anything
        // Sets the reply form again before the check and shows that the scope still takes commands
        // after the bad input.
        bench.write("HEAD OFF");
        // Starts as true so that the check below passes only if read() really reports success.
        bool timedOut = true;
        EXPECT_TRUE(bench.query("ID?", &timedOut).startsWith("TEK/TDS 420A"));
        EXPECT_FALSE(timedOut);
        const double scale = bench.number("CH1:SCA?");
        // Whatever the input asked for, the scale must stay between 1 mV and 10 V per division.
        // NaN fails both comparisons and so fails the check.
        EXPECT_TRUE(scale >= 1e-3 && scale <= 10) << scale;
    }
}

TEST(TdsScopeStatus, SelfCalibrationTakesClockTime)
{
    ScopeBench bench;
    bench.setTimeoutCode(13);   // 10 s: too short
    bool timedOut = false;
    bench.query("*CAL?", &timedOut);
    EXPECT_TRUE(timedOut);

    // A second bench, so that the abandoned calibration cannot affect the timed one.
    ScopeBench patient;
    patient.setTimeoutCode(17);  // 1000 s
    const double start = patient.clock().now();
    EXPECT_EQ(patient.query("*CAL?", &timedOut), QByteArray("0"));
    EXPECT_FALSE(timedOut);
    // The calibration takes 120 s of simulated time, so code 15 (100 s) would be too short as
    // well; the test itself does not wait.
    EXPECT_NEAR(patient.clock().now() - start, 120.0, 1.0);
}

TEST(TdsScopeStatus, ErrorLogNeedsThePassword)
{
    TdsParams params;
    // Five entries, because the first reply holds four: the fifth is left for ERRLOG:NEXT?.
    params.errorLog = QStringList{QStringLiteral("1 first"), QStringLiteral("2 second"), QStringLiteral("3 third"),
                                  QStringLiteral("4 fourth"), QStringLiteral("5 fifth")};
    ScopeBench bench(params);
    bench.write("HEAD 0;PASSWORD WRONG");
    bench.setTimeoutCode(10);
    bool timedOut = false;
    // After a wrong password the query is refused like an unknown command, so the read times out.
    bench.query("ERRLOG?", &timedOut);
    EXPECT_TRUE(timedOut);
    bench.write("PASSWORD HEMLOCK");
    EXPECT_EQ(bench.query("ERRLOG?"), QByteArray("\"1 first\",\"2 second\",\"3 third\",\"4 fourth\""));
    EXPECT_EQ(bench.query("ERRLOG:NEXT?"), QByteArray("\"5 fifth\""));
    // An empty string marks the end of the log.
    EXPECT_EQ(bench.query("ERRLOG:NEXT?"), QByteArray("\"\""));
    bench.write("ERRLOG CLEAR");
    EXPECT_EQ(bench.query("ERRLOG?"), QByteArray("\"\""));
    // This is the instrument's own stored log, which ERRLOG reads and clears. The bus's log on the
    // next line is a separate record and keeps the refused query.
    EXPECT_TRUE(bench.scope().embeddedErrorLog().entries().isEmpty());
    // Exactly one entry, from the ERRLOG? before the right password; the wrong password itself
    // adds none.
    EXPECT_TRUE(bench.bus().errorLog().entries().size() == 1) << qPrintable(bench.bus().errorLog().describe());
}

TEST(TdsScopeStatus, ErrorLogEndsWithAnEmptyEntry)
{
    // A log that fits in the first reply carries the end marker there; the next entry is empty too.
    TdsParams params;
    // Two entries and the end marker make three, within the four that one reply holds.
    params.errorLog = QStringList{QStringLiteral("7 a"), QStringLiteral("8 b")};
    ScopeBench bench(params);
    // The password is accepted in quotes here and without them in the test above.
    bench.write("HEADER OFF;PASSWORD \"HEMLOCK\"");
    EXPECT_EQ(bench.query("ERRLOG?"), QByteArray("\"7 a\",\"8 b\",\"\""));
    EXPECT_EQ(bench.query("ERRLOG:NEXT?"), QByteArray("\"\""));
    bench.write("HEADER ON");
    EXPECT_EQ(bench.query("ERRLOG:NEXT?"), QByteArray(":ERRLOG:NEXT \"\""));
    EXPECT_TRUE(bench.bus().errorLog().isEmpty()) << qPrintable(bench.bus().errorLog().describe());
}

TEST(TdsScopeStatus, ErrorLogEndsWithAnEntryZeroOnOtherFirmware)
{
    // ErrorLogEnd=0 in the profile replaces the empty end marker by "0", which also remains as the
    // only entry after a clear.
    auto profile = BenchProfile::fromText(QStringLiteral("[Scope]\nAddress=1\nErrorLogEnd=0\nErrorLog.1=7 a\n"));
    ASSERT_TRUE(profile);
    ScopeBench bench(profile->scopeParams());
    bench.write("HEADER OFF;PASSWORD HEMLOCK");
    EXPECT_EQ(bench.query("ERRLOG?"), QByteArray("\"7 a\",\"0\""));
    EXPECT_EQ(bench.query("ERRLOG:NEXT?"), QByteArray("\"0\""));
    bench.write("ERRLOG CLEAR");
    EXPECT_EQ(bench.query("ERRLOG?"), QByteArray("\"0\""));
}

TEST(TdsScopeStatus, ProfilePreloadsTheErrorLog)
{
    // The entries are read by number until one is missing. ErrorLog.3 is not there, so ErrorLog.4
    // is not loaded; quotes inside an entry are kept.
    auto profile = BenchProfile::fromText(QStringLiteral("[Scope]\nAddress=1\nServicePassword=ASPEN\n"
                                                         "ErrorLog.1=12 fan\nErrorLog.2=13 \"x\"\nErrorLog.4=lost\n"));
    ASSERT_TRUE(profile);
    const TdsParams params = profile->scopeParams();
    EXPECT_EQ(params.servicePassword, QStringLiteral("ASPEN"));
    EXPECT_EQ(params.errorLog, (QStringList{QStringLiteral("12 fan"), QStringLiteral("13 \"x\"")}));
}

TEST(TdsScopeSignals, DcLevelsReadThroughTheChannelErrors)
{
    const struct
    {
        double gainError;
        double offsetError;
        // The gain error multiplies and the offset error adds volts: 5 * 1.01 = 5.05 and 5 + 0.02
        // = 5.02.
        double expected;
    } cases[] = {{0.0, 0.0, 5.0}, {0.01, 0.0, 5.05}, {0.0, 0.02, 5.02}};
    for (const auto &c : cases) {
        TdsParams params = quietParams();
        params.channels[0].gainError = c.gainError;
        params.channels[0].offsetError = c.offsetError;
        ScopeBench bench(params);
        bench.path().set(ScopeInput::CH1, dc(5.0));
        // At 1 V/div the largest value, 5.05 V, is 5.05 divisions and still within the 5.12 that
        // can be read.
        bench.write("HEAD OFF;CH1:SCA 1;:MEASU:IMM:TYP MEAN;SOU CH1");
        bench.settle();
        EXPECT_NEAR(bench.number("MEASU:IMM:VAL?"), c.expected, 1e-6);
    }
    // Beyond the screen the reading is clipped, as on the instrument.
    ScopeBench clipped(quietParams());
    clipped.path().set(ScopeInput::CH1, dc(5.0));
    clipped.write("HEAD OFF;MEASU:IMM:TYP MEAN");
    clipped.settle();
    EXPECT_LT(clipped.number("MEASU:IMM:VAL?"), 0.6);
}

TEST(TdsScopeSignals, BandwidthRollOffFollowsTheChannelResponse)
{
    const struct
    {
        TdsResponse response;
        double frequency;
        // Both curves fall to 1/sqrt(2) at the bandwidth of 450 MHz but differ below it: at 400
        // MHz the Gaussian gives about 0.760 and the single pole about 0.747. At 50 kHz no loss is
        // expected.
        double expectedRatio;
    } cases[] = {
        {TdsResponse::Gaussian, 50e3, 1.0},
        {TdsResponse::Gaussian, 400e6, std::exp(-std::log(2.0) / 2 * std::pow(400.0 / 450.0, 2))},
        {TdsResponse::SinglePole, 400e6, 1.0 / std::sqrt(1 + std::pow(400.0 / 450.0, 2))},
        {TdsResponse::SinglePole, 450e6, 1.0 / std::sqrt(2.0)},
    };
    for (const auto &c : cases) {
        TdsParams params = quietParams(QStringLiteral("460A"));
        params.response = c.response;
        // Index 1 is CH2, the channel that gets the signal and is measured.
        params.channels[1].bandwidth = 450e6;
        ScopeBench bench(params);
        bench.path().set(ScopeInput::CH2, sine(c.frequency, 0.05));
        bench.write("HEAD OFF;SEL:CH2 ON;:CH2:SCA .01;:MEASU:MEAS1:TYP PK2;SOU CH2;STATE ON");
        // The sweep has to show at least a full period: ten divisions of 2 ns hold 8 periods of
        // 400 MHz. 4E-6 is no 1-2-5 step and becomes 5 us/div, 2.5 periods of 50 kHz.
        bench.write(c.frequency > 1e6 ? "HOR:MAI:SEC 2E-9" : "HOR:MAI:SCA 4E-6");
        bench.settle();
        EXPECT_NEAR(bench.number("MEASU:MEAS1:VAL?") / 0.05, c.expectedRatio, 1e-4) << c.frequency;
    }
}

TEST(TdsScopeSignals, TimingReadingsAndTheirLimits)
{
    TdsParams params = quietParams();
    params.timeBaseErrorPpm = 100;
    ScopeBench bench(params);
    bench.write("HEAD OFF;MEASU:IMM:SOU CH1;TYP FREQ");
    EXPECT_EQ(bench.number("MEASU:IMM:VAL?"), kNotMeasurable);   // nothing connected
    bench.path().set(ScopeInput::CH1, sine(1e6, 0.5));
    bench.write("HOR:MAI:SCA 200E-9");   // two microseconds: two periods
    bench.settle();
    // A time base error of 100 ppm stretches the measured times by 1.0001, so the frequency reads
    // low, about 999900 Hz, and the period reads high.
    EXPECT_NEAR(bench.number("MEASU:IMM:VAL?"), 1e6 / 1.0001, 0.01);
    bench.write("MEASU:IMM:TYP PERI");
    EXPECT_NEAR(bench.number("MEASU:IMM:VAL?"), 1e-6 * 1.0001, 1e-13);
    bench.write("HOR:MAI:SCA 50E-9");    // half a period on screen
    bench.settle();
    EXPECT_EQ(bench.number("MEASU:IMM:VAL?"), kNotMeasurable);
}

TEST(TdsScopeSignals, DelayBetweenChannelsIncludesTheirSkew)
{
    TdsParams params = quietParams();
    // Index 2 is CH3. Its skew of 120 ps adds to the 30 ps by which its edge is later, which gives
    // the 150 ps expected below.
    params.channels[2].skew = 120e-12;
    ScopeBench bench(params);
    Signal edge;
    edge.waveform = Waveform::Edge;
    edge.amplitude = 0.7;
    edge.frequency = 1e6;
    edge.riseTime = 150e-12;
    bench.path().set(ScopeInput::CH1, edge);
    // path().set() stores a copy, so this delay changes only the signal that goes to CH3 next.
    edge.delay = 30e-12;
    bench.path().set(ScopeInput::CH3, edge);
    bench.write("HEAD OFF;HOR:MAI:SEC 1E-9;SEL:CH3 ON");
    bench.write("MEASU:MEAS1:STATE 1;TYP DEL;DEL:EDGE1 RIS;EDGE2 RIS;DIR FORW");
    bench.write("MEASU:MEAS1:SOURCE1 CH1;SOURCE2 CH3;STATE ON");
    bench.settle();
    EXPECT_NEAR(bench.number("MEASU:MEAS1:VAL?"), 150e-12, 1e-15);
}

TEST(TdsScopeSignals, TriggerNeedsEnoughSignalAndALevelInsideIt)
{
    const struct
    {
        // Peak to peak: 0.035 V swings 17.5 mV either side of zero. A level of -14 mV triggers;
        // -16 mV lies inside the signal too, but the hysteresis takes away that margin.
        double amplitude;
        const char *level;
        const char *state;
    } cases[] = {
        {0.035, "0", "TRIGGER"},
        {0.035, "-14E-3", "TRIGGER"},
        {0.035, "-16E-3", "READY"},     // outside the signal less the hysteresis
        {0.035, "50E-3", "READY"},
        {0.005, "0", "READY"},          // too small to trigger on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        ScopeBench bench(quietParams());
        bench.path().set(ScopeInput::CH1, sine(50e6, c.amplitude));
        // Normal mode is needed to see READY; in automatic mode the state without a trigger is
        // AUTO, as the bench after the loop shows.
        bench.write("HEAD OFF;CH1:SCA .1;:TRIG:MAI:MOD NORM");
        bench.write(QByteArray("TRIG:MAI:LEV ") + c.level);
        EXPECT_EQ(bench.query("TRIG:STATE?"), QByteArray(c.state));
    }
    ScopeBench automatic(quietParams());
    automatic.write("HEAD OFF");
    EXPECT_EQ(automatic.query("TRIG:STATE?"), QByteArray("AUTO"));
    automatic.write("ACQ:STATE STOP");
    EXPECT_EQ(automatic.query("TRIG:STATE?"), QByteArray("SAVE"));
}

TEST(TdsScopeSignals, SetLevelFindsTheMiddleOfTheSignal)
{
    TdsParams params = quietParams();
    params.triggerLevelError = 0.004;
    ScopeBench bench(params);
    bench.path().set(ScopeInput::CH1, dc(0.3));
    bench.write("HEAD OFF;CH1:SCA .05;:TRIG:MAI SETL;:TRIG:DEL SETL");
    // For a DC input the middle is the level itself, and the trigger level error is subtracted:
    // 0.3 - 0.004 = 0.296 V.
    EXPECT_NEAR(bench.number("TRIG:MAI:LEV?"), 0.296, 1e-9);
    EXPECT_NEAR(bench.number("TRIG:DEL:LEV?"), 0.296, 1e-9);
}

TEST(TdsScopeSignals, AveragingReducesNoiseAndTakesTime)
{
    TdsParams params;
    params.channels[0].noise = 1e-3;
    ScopeBench bench(params);
    bench.write("HEAD OFF;CH1:SCA .01;:MEASU:IMM:TYP PK2;SOU CH1");
    const double sampled = bench.number("MEASU:IMM:VAL?");
    // Peak to peak noise reads about six times the 1 mV noise of the channel.
    EXPECT_NEAR(sampled, 6e-3, 1e-3);
    bench.write("ACQ:MOD AVE;NUMAV 16");
    // 1 ms is too short for the averages to build up, so the reading is still the unaveraged one.
    bench.clock().advance(0.001);
    EXPECT_NEAR(bench.number("MEASU:IMM:VAL?"), sampled, 1e-3);   // nothing averaged yet
    bench.clock().advance(5);
    // Averaging 16 acquisitions divides the noise by sqrt(16) = 4: 6 mV becomes 1.5 mV.
    EXPECT_NEAR(bench.number("MEASU:IMM:VAL?"), 1.5e-3, 0.3e-3);
    // A single sequence of 16 averages completes after 16 acquisitions.
    bench.write("ACQ:STOPA SEQ;STATE RUN");
    const double start = bench.clock().now();
    // *OPC? holds its answer until the sequence is complete, and the simulated clock runs on
    // meanwhile by more than 16 * 0.02 = 0.32 s. Afterwards the acquisition has stopped by itself.
    EXPECT_EQ(bench.query("*OPC?"), QByteArray("1"));
    EXPECT_GT(bench.clock().now() - start, 16 * 0.02);
    EXPECT_EQ(bench.query("ACQ:STATE?"), QByteArray("0"));
}

TEST(TdsScopeSignals, ProbeCompensatorIsAOneKilohertzSquare)
{
    ScopeBench bench(quietParams());
    bench.path().set(ScopeInput::CH1, bench.scope().probeCompensatorOutput());
    // 200 us/div shows 2 ms, two periods of 1 kHz, enough for the frequency reading.
    bench.write("HEAD OFF;CH1:SCA .1;OFFS .25;BAND TWE;:HOR:MAI:SCA 200E-6;:MEASU:METH MINM");
    bench.settle();
    EXPECT_NEAR(bench.number("MEASU:IMM:TYP AMPL;VAL?"), 0.5, 1e-6);
    EXPECT_NEAR(bench.number("MEASU:IMM:TYP FREQ;VAL?"), 1000.0, 1e-6);
}

TEST(TdsScopeSignals, CursorsReadTheSelectedWaveformAndReferences)
{
    ScopeBench bench(quietParams());
    bench.path().set(ScopeInput::CH1, sine(1e6, 1.0));
    bench.write("HEAD OFF;CH1:SCA .2;:HOR:MAI:SCA 200E-9;:CURS:FUNC PAI");
    // A quarter and three quarters of the 1 us period, where the sine has its peaks of +0.5 V and
    // -0.5 V.
    bench.write("CURS:PAI:POSITION1 250E-9;POSITION2 750E-9");
    EXPECT_NEAR(bench.number("CURS:PAI:HPOS1?"), 0.5, 1e-4);
    EXPECT_NEAR(bench.number("CURS:PAI:HPOS2?"), -0.5, 1e-4);
    bench.write("SAVE:WAVEFORM CH1,REF1");
    // An empty signal takes the sine away from CH1. The cursors then read 0 there, while REF1
    // still holds the saved sine and shows it once it is selected.
    bench.path().set(ScopeInput::CH1, Signal{});
    EXPECT_NEAR(bench.number("CURS:PAI:HPOS1?"), 0.0, 1e-6);
    bench.write("SEL:REF1 ON");
    EXPECT_NEAR(bench.number("CURS:PAI:HPOS1?"), 0.5, 1e-4);
    // The knob puts the active vertical bar on the rising crossing nearest the centre.
    bench.write("CURS:FUNC VBA;VBA:SELECT CURSOR1;POSITION1 300E-9");
    bench.scope().alignActiveCursorWithRisingEdge();
    // The sine rises through zero at 0 and at every full 1 us, so from 300 ns the bar has to go to
    // 0.
    EXPECT_NEAR(bench.number("CURS:VBA:POSITION1?"), 0.0, 1e-12);
}

TEST(TdsScopeCommands, EveryCommandTheProgramSendsIsAccepted)
{
    QFile file(QStringLiteral(OSVANTI_TEST_DATA "/scope_commands.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArrayList lines = file.readAll().split('\n');
    // Guards against a missing or cut-off list, with which the test would pass without having
    // checked anything.
    ASSERT_GT(lines.size(), 100);
    for (const char *model : {"420A", "410", "460"}) {
        TdsParams params;
        params.model = QString::fromLatin1(model);
        ScopeBench bench(params);
        bench.path().set(ScopeInput::CH1, sine(1e6, 0.5));
        bench.setTimeoutCode(17);
        for (const QByteArray &line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            // Channels 3 and 4 exist only on the four-channel models.
            if (params.model.startsWith(QLatin1String("41")) && (line.contains("CH3") || line.contains("CH4")
                                                                 || line.contains("REF3") || line.contains("REF4")))
                continue;
            // The lines run in file order on one scope, so each meets the settings left by those
            // before it.
            bench.write(line);
            // The reply has to be fetched, or the next write would interrupt it.
            if (line.contains('?'))
                bench.read();
        }
        EXPECT_TRUE(bench.bus().errorLog().isEmpty()) << model << "\n"
                                                      << qPrintable(bench.bus().errorLog().describe());
    }
}

TEST(TdsScopeSignals, DelayedSweepShowsTheTimeBaseError)
{
    TdsParams params = quietParams(QStringLiteral("420"));
    params.timeBaseErrorPpm = 50;
    ScopeBench bench(params);
    Signal markers;
    markers.waveform = Waveform::Markers;
    markers.amplitude = 1.0;
    // Markers at 100 Hz are 10 ms apart, so the delay of .01 s puts the delayed sweep on the next
    // marker after the trigger.
    markers.frequency = 100.0;
    markers.riseTime = 2e-9;
    bench.path().set(ScopeInput::CH1, markers);
    bench.write("HEAD OFF;CH1:SCA .2;IMP FIF;POS -2.5;:TRIG:MAIN:MOD NORM;LEV .5;:TRIG:MAI SETL");
    bench.write("HOR:SCA .001;POS 25;TRIG:POS 25;:HOR:MOD DELAYE;DELA:SCA 5E-7;:HOR:DEL:TIM .01");
    bench.write("CURS:FUNC PAI;PAI:POSITION1 0;POSITION2 0");
    EXPECT_EQ(bench.query("TRIG:STATE?"), QByteArray("TRIGGER"));
    // 50 ppm of 10 ms puts the marker edge 500 ns late on the delayed sweep.
    bench.write("CURS:PAI:POSITION2 4.9E-7");
    // The markers are 1 V high with a 2 ns rise: 10 ns before the expected edge at 500 ns the
    // cursor reads below 0.3 V, 10 ns after it above.
    EXPECT_LT(bench.number("CURS:PAI:HPOS2?"), 0.3);
    bench.write("CURS:PAI:POSITION2 5.1E-7");
    EXPECT_GT(bench.number("CURS:PAI:HPOS2?"), 0.3);
    bench.write("CURS:FUNC VBA");
    bench.scope().alignActiveCursorWithRisingEdge();
    // The knob finds the edge to within its 2 ns rise time.
    EXPECT_NEAR(bench.number("CURS:VBA:POSITION1?"), 5e-7, 2e-9);
}

namespace {

// IEEE 488.2 message ends: an LF ends a program message, whatever else the write carries.
TEST(TdsScopeMessages, EachLineEndEndsAMessage)
{
    struct Case
    {
        const char *name;
        QByteArray written;
        QByteArray reply;
        int interrupted;   // replies lost to a later message of the same write
    };
    // In the third row the reply to CH1:SCA? is dropped when the second message arrives, so only
    // the offset is read and one interruption is counted. An empty line in between must not
    // interrupt anything.
    const Case cases[] = {
        {"a setting then its query", "CH1:SCALE 0.1\nCH1:SCALE?\r\n", "1.0E-1", 0},
        {"settings and a query in three messages", "CH1:SCA 0.2;OFFS 0.1\nCH1:SCA 0.5\nCH1:OFFS?\n", "1.0E-1", 0},
        {"a query answered only when read before the next", "CH1:SCA?\nCH1:OFFS?", "0.0E0", 1},
        {"empty lines between messages are no messages", "CH1:SCA 0.5;:HEAD OFF\n\nCH1:SCA?\n\n", "5.0E-1", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopeBench bench;
        bench.write("HEAD OFF");
        bench.write(c.written);
        EXPECT_EQ(bench.read(), c.reply);
        // An interrupted query is a valid command: it shows in the event queue but not in the
        // bus's error log.
        EXPECT_TRUE(bench.bus().errorLog().isEmpty()) << qPrintable(bench.bus().errorLog().describe());
        const QByteArray events = bench.query("ALLEV?");
        EXPECT_EQ(events.count("Query INTERRUPTED"), c.interrupted) << events.constData();
    }
}

TEST(TdsScopeMessages, AReadWithNothingToSayIsAQueryError)
{
    ScopeBench bench;
    bench.write("HEAD OFF;CH1:SCA 0.1");
    bool timedOut = false;
    EXPECT_EQ(bench.read(&timedOut), "");
    EXPECT_TRUE(timedOut);
    ASSERT_EQ(bench.bus().errorLog().entries().size(), 1);
    const SimErrorLog::Entry &entry = bench.bus().errorLog().entries().first();
    // The entry names the last message written, since the failed read has no command of its own.
    EXPECT_EQ(entry.command, "HEAD OFF;CH1:SCA 0.1");
    EXPECT_TRUE(entry.reason.startsWith("Query UNTERMINATED")) << entry.reason.toStdString();
    // Bit 2 (value 4) of the event status register is the query error.
    EXPECT_EQ(bench.query("*ESR?").toInt() & 4, 4);
    EXPECT_EQ(bench.query("EVMSG?"), "420,\"Query UNTERMINATED\"");
}

TEST(TdsScopeMessages, TheSetUpComesBackAsCommandsThatRestoreIt)
{
    ScopeBench bench;
    bench.write("CH1:SCA 0.02;:HOR:MAI:SCA 2E-6;:MEASU:MEAS2:TYP FREQ;STATE ON;:ACQ:MOD AVE;:HEAD OFF");
    const QByteArray setup = bench.query("SET?");
    // Headers were switched off, yet this reply carries them, because without them it could not be
    // sent back as commands. The state of the header switch is itself the first setting in it.
    EXPECT_TRUE(setup.startsWith(":HEADER 0;:VERBOSE 1;:ACQUIRE:STOPAFTER RUNSTOP;")) << setup.constData();
    for (const char *part : {":CH1:SCALE 2.0E-2", ":HORIZONTAL:MAIN:SCALE 2.0E-6", ":MEASUREMENT:MEAS2:TYPE FREQUENCY",
                             ":TRIGGER:MAIN:EDGE:SOURCE CH1", ":SELECT:CH1 1"})
        EXPECT_TRUE(setup.contains(part)) << part << " in " << setup.constData();

    // The factory settings replace the state, so the match at the end can only come from sending
    // the set-up back.
    bench.write("FAC");
    bench.clock().advance(10.0);
    bench.write(setup);
    EXPECT_TRUE(bench.bus().errorLog().isEmpty()) << qPrintable(bench.bus().errorLog().describe());
    // Compares the whole text, so settings that were not picked out above are covered as well.
    EXPECT_EQ(bench.query("SET?"), setup);
}

} // namespace
