/*
 * Runs the BandWidth procedure on a simulated bench and checks its rows and the status of test 3.
 * One test covers the nominal run on three benches, the other a measurement that is switched off
 * just after the start. Both names begin with DISABLED_, so GoogleTest compiles them but skips
 * them unless disabled tests are asked for.
 */
#include "framework/Format.h"
#include "framework/MainProgram.h"
#include "framework/MessageFlags.h"
#include "framework/TestFrame.h"
#include "scope/ScopeControl.h"
#include "sim/TdsScope.h"
#include "support/StartedBench.h"
#include "verification/BandwidthTest.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Adjust = StartedBench::Adjust;

using Bench = StartedBench;

Adjust model(const char *code)
{
    // Captures the pointer only, so the text must live until the bench has been built.
    return [code](BenchProfile &p) { p.set("Scope", "Model", code); };
}

const char *const Header = "CHANNEL  VERT SCALE  REF @ 50 kHz   -3 dB       MEASURED         FREQ  PASS/FAIL";

struct ModeCase
{
    const char *profile;
    int autoAnswer;
    const char *model;
    int channels;
    float frequencies[3]; // MHz at 1 mV/div, 2 mV/div, above
};

// Disabled until the generator accepts 5 V pp at 1 V/div on the simulated bench.
TEST(AnalogBandwidth, DISABLED_NominalRunPassesWithTenRowsAChannel)
{
    const ModeCase cases[] = {
        {"auto", 6, "420A", 4, {100, 150, 200}},
        {"manual", 0, "420A", 4, {100, 150, 200}},
        {"tds410", 6, "410", 2, {90, 110, 150}},
    };
    const float scales[] = {0.001f, 0.002f, 0.005f, 0.01f, 0.02f, 0.05f, 0.1f, 0.2f, 0.5f, 1.0f};
    for (const ModeCase &m : cases) {
        SCOPED_TRACE(std::string(m.profile) + " " + m.model);
        Bench t(m.profile, m.autoAnswer, model(m.model));
        BandWidth(t.b.station());
        const QStringList lines = t.added();
        // Heading, ten rows a channel and a blank line between channels: 4 + 40 + 3 = 47 lines for
        // four channels, 4 + 20 + 1 = 25 for two. The indexes below rely on this count.
        ASSERT_EQ(lines.size(), 4 + m.channels * 10 + (m.channels - 1)) << lines.join("\n").toStdString();
        EXPECT_EQ(lines[2], Header);
        qsizetype i = 4;
        for (int n = 1; n <= m.channels; ++n) {
            if (n > 1) {
                EXPECT_EQ(lines[i++], "");
            }
            for (int k = 0; k < 10; ++k) {
                const QString row = lines[i++];
                SCOPED_TRACE(row.toStdString());
                EXPECT_TRUE(row.startsWith(" " + ChannelLabel(n).trimmed() + FormatEng(scales[k], "V", 7) + "/div"));
                // The first two scales have their own frequency and the other eight share the
                // third: on the 420A, 100 MHz, 150 MHz, then 200 MHz.
                const float f = m.frequencies[k < 2 ? k : 2];
                // Both endings have the same width, and ">PASS" is accepted as a pass too. The
                // table holds MHz and the row shows Hz, hence the factor.
                EXPECT_TRUE(row.endsWith(FormatEng(f * 1e6f, "Hz", 5) + "   PASS")
                            || row.endsWith(FormatEng(f * 1e6f, "Hz", 5) + "  >PASS"));
                // The dB figure appears only with a valid reading; the test below expects a row
                // without it.
                EXPECT_TRUE(row.contains(" dB"));
            }
        }
        EXPECT_EQ(t.status(3), 1);
        EXPECT_TRUE(t.b.bench().errorLog().isEmpty()) << t.b.bench().errorLog().describe().toStdString();
        EXPECT_TRUE(t.b.technician().notUnderstood().isEmpty())
            << t.b.technician().notUnderstood().join("\n").toStdString();
    }
}

// With no valid reading the loop gives up after its bound: the row keeps the last value, no dB figure,
// and fails; the test goes on.
TEST(AnalogBandwidth, DISABLED_NoValidReadingFailsTheRowAfterTheBound)
{
    Bench t("auto", 6, model("420A"));
    TdsScope *scope = t.b.bench().scope();
    // Scheduled before the call, so it takes effect while the procedure is running, one second
    // into it.
    t.b.clock().schedule(t.b.clock().now() + 1, [scope] { scope->deliver("MEASU:MEAS1:STATE OFF"); });
    BandWidth(t.b.station());
    const QStringList lines = t.added();
    // Index 4, the first row after the heading, must exist before it is read.
    ASSERT_GE(lines.size(), 5);
    const QString row = lines[4];
    EXPECT_TRUE(row.endsWith("   FAIL")) << row.toStdString();
    EXPECT_FALSE(row.contains(" dB")) << row.toStdString();
    EXPECT_EQ(t.status(3), -1);
}

} // namespace
