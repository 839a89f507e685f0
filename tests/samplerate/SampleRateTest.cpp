#include "core/Format.h"
#include "core/MessageFlags.h"
#include "sim/Cg5011Generator.h"
#include "sim/TdsScope.h"
#include "support/StartedBench.h"
#include "verification/SampleRate.h"
#include "station/AppState.h"
#include "station/TestState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using Adjust = StartedBench::Adjust;

constexpr int kTestNumber = 6;
const char *const kNonAHeader = "MAIN SCALE  DLYD SCALE  DELAY TIME         LIMIT           MEASURED    PASS/FAIL";
const char *const kAHeader = "MAIN SCALE    DLYD SCALE   DELAY TIME      LIMIT        MEASURED       PASS/FAIL";
// The fixed columns of the rows, up to the measured value.
const char *const kNonAColumns = "  1 ms/div  500 ns/div  10.00000 ms  ±1.50 µs/±150 ppm ";
const char *const kAColumns[] = {
    "100 ns/div    100 ns/div    10.00 µs       ±50 ns  ",
    " 50 µs/div    100 ns/div   100.00 µs       ±50 ns  ",
    "500 µs/div    100 ns/div     1.00 ms      ±150 ns  ",
};
const char *const kNonANotMeasurable = " NOT MEASURABLE    FAIL";
const char *const kANotMeasurable = "  NOT MEASURABLE       FAIL";

// Stands between the program and an instrument on the bus: passes everything through, records what the
// instrument was sent, and can replace a reply or act when a message arrives (as a person pressing a
// button at that moment would).
class Tap : public SimDevice
{
public:
    explicit Tap(SimDevice &inner)
        : m_inner(inner)
    {
    }

    QList<QByteArray> received;
    std::function<std::optional<QByteArray>(const QByteArray &message)> replace;
    std::function<void(const QByteArray &message)> onMessage;

    int count(const QByteArray &message) const
    {
        return static_cast<int>(std::count(received.begin(), received.end(), message));
    }
    int countStartingWith(const QByteArray &start) const
    {
        return static_cast<int>(
            std::count_if(received.begin(), received.end(), [&](const QByteArray &m) { return m.startsWith(start); }));
    }

    uint8_t serialPoll() override { return m_inner.serialPoll(); }
    bool requestingService() const override { return m_inner.requestingService(); }
    void deviceClear() override
    {
        SimDevice::deviceClear();
        m_inner.deviceClear();
    }
    void goToLocal() override { m_inner.goToLocal(); }
    QString name() const override { return m_inner.name(); }

protected:
    void receive(const QByteArray &message) override
    {
        received.append(message);
        if (onMessage)
            onMessage(message);
        m_inner.deliver(message);
        QByteArray out;
        bool end = false;
        while (m_inner.hasOutput())
            out += m_inner.takeOutput(1 << 20, &end);
        if (replace) {
            if (const std::optional<QByteArray> other = replace(message))
                out = *other;
        }
        if (out.isEmpty())
            return;
        faults().replyDelay = std::max(0.0, m_inner.readyAt() - now());
        reply(out);
    }

private:
    SimDevice &m_inner;
};

struct Bench : StartedBench
{
    Bench(const QString &profile, int autoAnswer, const Adjust &adjust = {})
        : StartedBench(profile, autoAnswer, adjust)
    {
        scope = std::make_shared<Tap>(*b.bench().scope());
        scope->setClock(&b.clock());
        b.bus().attach(b.bench().address(QStringLiteral("Scope")), scope);
        if (Cg5011Generator *cg = b.bench().calGenerator()) {
            calGen = std::make_shared<Tap>(*cg);
            calGen->setClock(&b.clock());
            b.bus().attach(b.bench().address(QStringLiteral("CalibrationGenerator")), calGen);
        }
    }

    int status() const { return StartedBench::status(kTestNumber); }
    // The result rows after the heading (blank line, title, column header, blank line).
    QStringList rows() const { return added().mid(4); }
    bool asked(const QString &start) const
    {
        for (const auto &q : b.op().questions())
            if (q.text.startsWith(start))
                return true;
        return false;
    }
    // Presses Exit Test when the n-th message that starts with `start` reaches the oscilloscope.
    void exitAt(const QByteArray &start, int n)
    {
        Station &station = b.station();
        scope->onMessage = [this, &station, start, n](const QByteArray &message) {
            if (message.startsWith(start) && scope->countStartingWith(start) == n)
                station.tests.TestAborted = true;
        };
    }

    std::shared_ptr<Tap> scope;
    std::shared_ptr<Tap> calGen;
};

Adjust scopeOf(const char *model, const char *firmware = nullptr, double timeBasePpm = 0, double markerPpm = 1)
{
    return [=](BenchProfile &p) {
        p.set("Scope", "Model", model);
        if (firmware)
            p.set("Scope", "Firmware", firmware);
        p.set("Scope", "TimeBaseErrorPpm", QString::number(timeBasePpm));
        p.set("CalibrationGenerator", "MarkerErrorPpm", QString::number(markerPpm));
    };
}

void expectHeading(const Bench &t, const char *header)
{
    const QStringList lines = t.added();
    ASSERT_GE(lines.size(), 4) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], t.b.station().app.TestNames[kTestNumber] + " - Test T/B / 2 of 2");
    EXPECT_EQ(lines[2], QString::fromUtf8(header));
    EXPECT_EQ(lines[3], "");
}

// A measured row: the fixed columns, a measured value within `within` of `expected`, the padding and a
// verdict (the test's status tells which).
void expectMeasured(const QString &row, const char *columns, const QString &padding, double expected, double within)
{
    SCOPED_TRACE(row.toStdString());
    const QString fixed = QString::fromUtf8(columns);
    ASSERT_TRUE(row.startsWith(fixed));
    const QString verdict = row.right(5);
    ASSERT_TRUE(verdict == " PASS" || verdict == ">PASS" || verdict == " FAIL");
    const QString tail = padding + verdict;
    ASSERT_TRUE(row.endsWith(tail));
    const QString field = row.mid(fixed.size(), row.size() - fixed.size() - tail.size());
    const std::optional<double> value = SimTechnician::engineeringValue(field.section('/', 0, 0), "s");
    ASSERT_TRUE(value.has_value()) << field.toStdString();
    EXPECT_NEAR(*value, expected, within);
}

void expectNonARow(const Bench &t, std::optional<double> expected, double within = 20e-9)
{
    expectHeading(t, kNonAHeader);
    const QStringList rows = t.rows();
    ASSERT_EQ(rows.size(), 1) << rows.join("\n").toStdString();
    if (expected)
        expectMeasured(rows[0], kNonAColumns, "", *expected, within);
    else
        EXPECT_EQ(rows[0], QString::fromUtf8(kNonAColumns) + kNonANotMeasurable);
}

// expected: the difference of each step, none for a row that is not measurable.
void expectARows(const Bench &t, const std::array<std::optional<double>, 3> &expected, double within = 4e-9)
{
    expectHeading(t, kAHeader);
    const QStringList rows = t.rows();
    ASSERT_EQ(rows.size(), 3) << rows.join("\n").toStdString();
    for (int i = 0; i < 3; ++i) {
        if (expected[i])
            expectMeasured(rows[i], kAColumns[i], "          ", *expected[i], within);
        else
            EXPECT_EQ(rows[i], QString::fromUtf8(kAColumns[i]) + kANotMeasurable);
    }
}

// ---------------------------------------------------------------------------------------------
// The rows

TEST(SampleRateRows, NonAModelRowIsGradedAgainstItsPrintedLimit)
{
    struct Case
    {
        std::optional<float> position;
        const char *measured; // after the fixed columns
        int status;
    };
    const Case cases[] = {
        {1.04e-6f, " 1.04 µs/104 ppm   PASS", 0},
        {1.2e-6f, " 1.20 µs/120 ppm  >PASS", 0},    // outside 70 % of the 1.5 us limit
        {-2.2e-6f, "-2.20 µs/-220 ppm  FAIL", -1},   // inside the window, beyond the printed limit
        {5e-9f, " 5.00 ns/1 ppm     PASS", 0},       // 0.5 ppm, written with no decimals
        {0.0f, " 0.00 s /0 ppm     PASS", 0},
        {2.3e-6f, kNonANotMeasurable, -1},             // window 2.25 us
        {-2.25e-6f, kNonANotMeasurable, -1},           // on the window's edge
        {std::nullopt, kNonANotMeasurable, -1},        // no edge found
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.measured);
        const ResultRow row = LongDelayRow(c.position);
        EXPECT_EQ(row.text(), QString::fromUtf8(kNonAColumns) + QString::fromUtf8(c.measured));
        EXPECT_EQ(row.graded.verdict, c.status == 0 ? RowVerdict::Pass : RowVerdict::Fail);
    }
}

TEST(SampleRateRows, AModelRowIsGradedAgainstItsStepsLimit)
{
    struct Case
    {
        int step;
        std::optional<double> difference;
        const char *measured;
        int status;
    };
    const Case cases[] = {
        {3, 190e-9, "      190 ns           FAIL", -1},   // inside the window of 2.0 divisions, beyond 150 ns
        {3, -120e-9, "     -120 ns          >PASS", 0},   // outside 70 % of 150 ns
        {3, 100e-9, "      100 ns           PASS", 0},
        {3, 210e-9, kANotMeasurable, -1},
        {1, 140e-9, "      140 ns           FAIL", -1},   // inside the window of 1.5 divisions, beyond 50 ns
        {1, 40e-9, "       40 ns          >PASS", 0},
        {2, -160e-9, kANotMeasurable, -1},
        {1, 0.0, "        0 s            PASS", 0},
        {2, std::nullopt, kANotMeasurable, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + c.measured);
        const ResultRow row = DelayStepRow(c.step, c.difference);
        EXPECT_EQ(row.text(), QString::fromUtf8(kAColumns[c.step - 1]) + QString::fromUtf8(c.measured));
        EXPECT_EQ(row.graded.verdict, c.status == 0 ? RowVerdict::Pass : RowVerdict::Fail);
    }
}

// ---------------------------------------------------------------------------------------------
// Whole runs on the simulated bench

struct RunCase
{
    const char *profile;
    int autoAnswer;
    const char *model;
    const char *firmware;
    bool knob;           // the operator sets a vertical bar
};

TEST(SampleRate, NominalRunPassesOnEveryFamilyBenchAndCursorKind)
{
    const RunCase cases[] = {
        {"auto", 6, "420A", nullptr, false},
        {"manual", 0, "430A", nullptr, false},
        {"auto", 6, "420", "1.0e", true}, // firmware 1: vertical bars and the knob
        {"manual", 0, "410", "1.0e", true},
        {"auto", 6, "460", "2.1", false}, // paired cursors searched by the program
        {"manual", 0, "420", "2.1", false},
    };
    for (const RunCase &c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.model);
        Bench t(c.profile, c.autoAnswer, scopeOf(c.model, c.firmware));
        SampleRate(t.b.station());
        const bool aModel = QByteArray(c.model).endsWith('A');
        const bool autoMode = c.autoAnswer == 6;
        // The bench's markers run 1 ppm fast: 10 ns early after 10 ms, 1 ns after 1 ms.
        if (aModel)
            expectARows(t, {0.0, 0.0, 0.0});
        else
            expectNonARow(t, autoMode ? -10e-9 : 0.0);
        EXPECT_EQ(t.status(), 1);
        EXPECT_EQ(t.b.station().tests.CurrentTest, kTestNumber);
        EXPECT_EQ(t.asked("Turn the General Purpose knob to align the active cursor with the rising edge of the "
                          "time marker."),
                  c.knob);
        EXPECT_EQ(t.scope->count(autoMode ? "CH1:SCA .2;IMP FIF;POS -2.5" : "CH1:SCA .5;IMP FIF;POS -1.5"), 1);
        EXPECT_EQ(t.scope->countStartingWith("CURS:FUNC VBA"), c.knob ? 1 : 0);
        EXPECT_EQ(t.scope->countStartingWith("CURS:PAI:HPOS2?") > 0, !c.knob);
        if (autoMode) {
            ASSERT_TRUE(t.calGen);
            EXPECT_EQ(t.calGen->count(aModel ? "MODE MKRS;U/D  1E-06;TRIG NORM" : "MODE MKRS;U/D  .01;TRIG NORM"), 1);
        } else {
            EXPECT_TRUE(t.asked(aModel ? "Connect the a Time Mark Generator to CH 1.\nSet it to 1 µs."
                                       : "Connect the a Time Mark Generator to CH 1.\nSet it to 10 ms."));
        }
        t.expectCleanBench();
    }
}

TEST(SampleRate, TimebaseErrorFailsTheRowsBeyondTheirLimit)
{
    struct Case
    {
        const char *model;
        const char *firmware;
        double ppm;
        std::optional<double> nonA;                       // expected position (non-A)
        std::array<std::optional<double>, 3> a;           // expected differences (A)
        int status;
    };
    const Case cases[] = {
        // After 10 us, 100 us and 1 ms: 5 ns, 50 ns, and 500 ns outside the last window.
        {"420A", nullptr, 500, {}, {5e-9, 50e-9, std::nullopt}, -1},
        {"460A", nullptr, 2500, {}, {25e-9, std::nullopt, std::nullopt}, -1},
        // 180 ns after 1 ms is found inside the last step's window, and fails its 150 ns limit.
        {"430A", nullptr, 180, {}, {1.8e-9, 18e-9, 180e-9}, -1},
        {"430A", nullptr, 100, {}, {1e-9, 10e-9, 100e-9}, 1},
        {"420", "2.1", 104, 1.04e-6, {}, 1},
        // 2.2 us after 10 ms is found inside the window, and fails the 1.5 us limit.
        {"420", "2.1", -220, -2.2e-6, {}, -1},
        {"420", "2.1", 300, std::nullopt, {}, -1},
        {"410", "1.0", 300, std::nullopt, {}, -1}, // the knob finds the edge outside the window
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.ppm));
        Bench t("auto", 6, scopeOf(c.model, c.firmware, c.ppm, 0));
        SampleRate(t.b.station());
        if (QByteArray(c.model).endsWith('A'))
            expectARows(t, c.a);
        else
            expectNonARow(t, c.nonA);
        EXPECT_EQ(t.status(), c.status);
        t.expectCleanBench();
    }
    // The figure in parts per million comes with the position.
    Bench t("auto", 6, scopeOf("420", "2.1", 104, 0));
    SampleRate(t.b.station());
    ASSERT_EQ(t.rows().size(), 1);
    EXPECT_EQ(t.rows()[0], QString::fromUtf8(kNonAColumns) + " 1.04 µs/104 ppm   PASS");
}

// A reply that cannot be used at any point of the search gives a row that is not measurable, never a
// pass and never an endless search.
TEST(SampleRate, UnusableRepliesMakeTheRowNotMeasurable)
{
    struct Case
    {
        const char *model;
        const char *firmware;
        const char *query;
        const char *reply;
        int searchReadings; // on the delayed sweep (-1: not counted); a search ends at its first unusable one
    };
    const Case cases[] = {
        {"420A", nullptr, "CURS:PAI:HPOS2?", "9.9E37\n", 3},
        {"420A", nullptr, "CURS:PAI:HPOS2?", "\n", 3},
        {"420A", nullptr, "CURS:PAI:HPOS1?", "no reading\n", 0}, // the reference on the main sweep
        {"420A", nullptr, "CURS:PAI:POSITION2?", "9.9E37\n", -1},
        {"420A", nullptr, "MEASU:IMM:TYP MAX;VAL?", "9.9E37\n", 0},
        {"420", "2.1", "CURS:PAI:HPOS2?", "9.9E37\n", 1},
        {"420", "2.1", "CURS:PAI:HPOS2?", "?\n", 1},
        {"420", "2.1", "CURSOR:PAI:POSITION2?", "\n", -1},
        {"420", "2.1", "MEASU:IMM:TYP MINI;VAL?", "\n", 0},
        {"420", "1.0", "CURSOR:VBA:POSITION2?", "9.9E37\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.query + " " + c.reply);
        Bench t("auto", 6, scopeOf(c.model, c.firmware));
        const QByteArray query(c.query);
        const QByteArray reply(c.reply);
        t.scope->replace = [query, reply](const QByteArray &message) -> std::optional<QByteArray> {
            if (message == query)
                return reply;
            return std::nullopt;
        };
        SampleRate(t.b.station());
        if (QByteArray(c.model).endsWith('A'))
            expectARows(t, {std::nullopt, std::nullopt, std::nullopt});
        else
            expectNonARow(t, std::nullopt);
        if (c.searchReadings >= 0) {
            EXPECT_EQ(t.scope->count("CURS:PAI:HPOS2?"), c.searchReadings);
        }
        EXPECT_EQ(t.status(), -1);
        t.expectCleanBench();
    }
}

TEST(SampleRate, MarkersThatNeverReachTheLevelAreNotMeasurable)
{
    // The reading under the cursor stays low everywhere: every search runs to its end.
    for (const char *model : {"420A", "460"}) {
        SCOPED_TRACE(model);
        Bench t("auto", 6, scopeOf(model, "2.1"));
        t.scope->replace = [](const QByteArray &message) -> std::optional<QByteArray> {
            if (message.startsWith("CURS:PAI:HPOS"))
                return QByteArray("0.0E0\n");
            return std::nullopt;
        };
        SampleRate(t.b.station());
        if (QByteArray(model).endsWith('A')) {
            expectARows(t, {std::nullopt, std::nullopt, std::nullopt});
            EXPECT_EQ(t.scope->count("CURS:PAI:HPOS1?"), 31); // -0.2 to 0.4 main divisions
        } else {
            expectNonARow(t, std::nullopt);
            EXPECT_EQ(t.scope->count("CURS:PAI:HPOS2?"), 31); // -4.5 to 4.5 delayed divisions
        }
        EXPECT_EQ(t.status(), -1);
    }
}

TEST(SampleRate, StopsWithoutVerdictBeforeTheFirstRow)
{
    struct Case
    {
        const char *profile;
        const char *model;
        const char *firmware;
        const char *cancelAt;     // prompt answered with Cancel
        const char *exitAtQuery;  // or Exit Test pressed at this query
        int exitAtCount;
    };
    const Case cases[] = {
        {"manual", "420A", nullptr, "Connect the a Time Mark Generator", nullptr, 0},
        {"manual", "420", nullptr, "Connect the a Time Mark Generator", nullptr, 0},
        {"auto", "410", "1.0", "Turn the General Purpose knob", nullptr, 0},
        {"auto", "420", "2.1", nullptr, "CURS:PAI:HPOS2?", 5},    // coarse search
        {"auto", "420", "2.1", nullptr, "CURS:PAI:HPOS2?", 20},   // fine search
        {"auto", "420A", nullptr, nullptr, "CURS:PAI:HPOS1?", 3}, // reference on the main sweep
        {"auto", "420A", nullptr, nullptr, "CURS:PAI:HPOS2?", 4}, // step 1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + (c.cancelAt ? c.cancelAt : c.exitAtQuery));
        Bench t(c.profile, c.profile == std::string("auto") ? 6 : 0, scopeOf(c.model, c.firmware));
        t.b.station().tests.TestStatus[kTestNumber] = -1;
        if (c.cancelAt) {
            const QString start = QString::fromLatin1(c.cancelAt);
            t.b.op().setRule([start](const ScriptedOperator::Question &q) {
                return q.text.startsWith(start) ? MessageFlags::Cancel : 0;
            });
        } else {
            t.exitAt(c.exitAtQuery, c.exitAtCount);
        }
        SampleRate(t.b.station());
        EXPECT_TRUE(t.added().isEmpty()) << t.added().join("\n").toStdString();
        EXPECT_EQ(t.status(), -1);
        EXPECT_FALSE(t.b.station().tests.TestAborted);
        if (c.exitAtQuery) {
            EXPECT_EQ(t.scope->countStartingWith(c.exitAtQuery), c.exitAtCount);
        }
        t.expectCleanBench();
    }
}

TEST(SampleRate, ExitDuringALaterStepKeepsTheRowsAlreadyWritten)
{
    Bench t("auto", 6, scopeOf("420A"));
    // Each step's coarse search finds the edge at its 16th reading; the third step's is stopped first.
    t.exitAt("CURS:PAI:HPOS2?", 2 * (16 + 16) + 3);
    SampleRate(t.b.station());
    const QStringList lines = t.added();
    ASSERT_EQ(lines.size(), 8) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines[4].startsWith(QString::fromUtf8(kAColumns[0])));
    EXPECT_TRUE(lines[5].startsWith(QString::fromUtf8(kAColumns[1])));
    EXPECT_EQ(lines[7], "TEST SEQUENCE TERMINATED BY OPERATOR.");
    EXPECT_EQ(t.status(), 0);
    t.expectCleanBench();
}

} // namespace
