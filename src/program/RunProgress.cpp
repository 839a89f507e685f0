/*
 * Estimates a command's progress by setting a fixed table of step times against the bench clock.
 * The wrapped procedures call stepBegins and stepEnds, which move an index along the command's
 * step list and add up expected and actual seconds; report() turns these into a share done and a
 * time left. commandBegins must come before the steps, because without a step list they are
 * ignored.
 */
#include "program/RunProgress.h"

#include "core/Clock.h"
#include "program/Commands.h"
#include "station/Station.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The seconds each step takes on the simulated bench in automatic mode, its mandated pauses and the
// instruments' settling and averaging modelled as on a real bench: the self calibration, then tests 1..9.
constexpr std::array<double, 10> kStepSeconds{{
    122.0,  // Self calibration
    81.0,   // Offset
    52.0,   // DC Voltage Measurement
    900.0,  // Analog Bandwidth
    412.0,  // Delay Between Channels
    14.0,   // Delta Time
    121.0,  // Long Term Sample Rate
    15.0,   // Trigger Level or Threshold
    230.0,  // Edge Trigger Sensitivity & AUX
    17.0,   // Probe Adjust
}};

// The correction follows what the steps done took, within these bounds of the table.
constexpr double kLowestRatio = 0.25;
constexpr double kHighestRatio = 4.0;

} // namespace

QString RunProgress::Report::statusText() const
{
    if (test == 0)
        return QStringLiteral("Self calibration");
    return QStringLiteral("Test %1 of %2: %3").arg(test).arg(tests).arg(name);
}

QString RunProgress::Report::timeLeftText() const
{
    const double seconds = std::max(0.0, secondsLeft);
    // From 90 seconds on, minutes are shown: 90 rounds to "about 2 min left" and 840 gives 14,
    // while 89 stays "about 89 s left".
    if (seconds >= 90.0)
        return QStringLiteral("about %1 min left").arg(std::lround(seconds / 60.0));
    return QStringLiteral("about %1 s left").arg(std::lround(seconds));
}

QString RunProgress::Report::consoleLine() const
{
    const QString where = test == 0 ? QStringLiteral("SPC") : QStringLiteral("%1/%2").arg(test).arg(tests);
    return QStringLiteral("[%1] %2, %3").arg(where, name, timeLeftText());
}

// A speed of zero or below becomes 1, which keeps the division in report() valid.
RunProgress::RunProgress(Station &station, double speed)
    : m_station(station)
    , m_speed(speed > 0 ? speed : 1.0)
{
}

void RunProgress::install()
{
    TestState &tests = m_station.tests;
    // The old procedure is copied into the wrapper before being replaced. The wrapper also holds
    // this object's address, so the object must live as long as the procedures can be called.
    const auto wrap = [this](std::function<void(Station &)> &procedure, int step) {
        if (!procedure)
            return;
        procedure = [this, inner = procedure, step](Station &station) {
            stepBegins(step);
            inner(station);
            stepEnds();
        };
    };
    wrap(tests.SelfCalProcedure, kSelfCalibration);
    for (int i = 1; i <= TestState::kTestCount; ++i)
        wrap(tests.TestProcedures[static_cast<size_t>(i)], i);
}

// With nine tests, "FSeq" gives 10 steps and "AsFoundAsLeft" 19, in which each test number appears
// twice.
QList<int> RunProgress::stepsOf(const QString &command)
{
    QList<int> pass;
    for (int i = 1; i <= TestState::kTestCount; ++i)
        pass.append(i);
    if (command == QLatin1String("FSeq"))
        return QList<int>{kSelfCalibration} + pass;
    // As found, the adjustment, as left.
    if (command == QLatin1String("AsFoundAsLeft"))
        return pass + QList<int>{kSelfCalibration} + pass;
    if (command == QLatin1String("SPC"))
        return {kSelfCalibration};
    if (const int test = TestIndexOfCommand(command))
        return {test};
    return {};
}

double RunProgress::expectedSeconds(int step)
{
    return step >= 0 && step < static_cast<int>(kStepSeconds.size()) ? kStepSeconds[static_cast<size_t>(step)] : 0.0;
}

void RunProgress::commandBegins(const QString &command)
{
    // The totals are cleared along with the list, so the correction starts again at 1.0 for each
    // command.
    m_steps = stepsOf(command);
    m_current = m_steps.isEmpty() ? -1 : 0;
    m_inStep = false;
    m_started = false;
    m_expectedDone = 0;
    m_actualDone = 0;
}

void RunProgress::commandEnds()
{
    m_current = -1;
    m_steps.clear();
    m_inStep = false;
}

void RunProgress::stepBegins(int step)
{
    if (m_current < 0 || m_inStep)
        return;
    // A step the command skips (a self calibration not built, a sequence that stopped) is passed over.
    qsizetype next = m_current;
    // The search runs only forward from the current position. In an as-found and as-left run, test
    // 1 after the self calibration at index 9 is therefore found at index 10, not 0. A step that
    // is not found leaves the position as it was.
    while (next < m_steps.size() && m_steps[next] != step)
        ++next;
    if (next == m_steps.size())
        return;
    m_current = static_cast<int>(next);
    m_inStep = true;
    m_started = true;
    m_stepStart = m_station.clock().now();
    if (m_reporter)
        m_reporter(report());
}

void RunProgress::stepEnds()
{
    if (m_current < 0 || !m_inStep)
        return;
    m_inStep = false;
    m_expectedDone += expectedSeconds(m_steps[m_current]);
    m_actualDone += m_station.clock().now() - m_stepStart;
    // After the last step the index stays put, so active() holds until commandEnds.
    if (m_current + 1 < m_steps.size())
        ++m_current;
}

double RunProgress::ratio() const
{
    if (m_expectedDone <= 0 || m_actualDone <= 0)
        return 1.0;
    // If steps expected to take 122 s took 244 s, the ratio is 2 and the remaining estimates
    // double. The bounds stop one odd step from distorting the rest.
    return qBound(kLowestRatio, m_actualDone / m_expectedDone, kHighestRatio);
}

RunProgress::Report RunProgress::report() const
{
    Report r;
    if (m_current < 0 || !m_started)
        return r;
    const int step = m_steps[m_current];
    for (int s : m_steps)
        if (s != kSelfCalibration)
            ++r.tests;
    // Counts places in the list, not catalogue numbers: test 3 of the as-left pass is reported as
    // 12 of 18.
    for (int i = 0; i <= m_current; ++i)
        if (m_steps[i] != kSelfCalibration)
            ++r.test;
    if (step == kSelfCalibration)
        r.test = 0;
    r.name = step == kSelfCalibration ? QStringLiteral("Self calibration")
                                      : m_station.app.TestNames[static_cast<size_t>(step)];

    double total = 0;
    double ahead = 0;
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        const double seconds = expectedSeconds(m_steps[i]);
        total += seconds;
        if (i > m_current)
            ahead += seconds;
    }
    const double inStep = m_inStep ? m_station.clock().now() - m_stepStart : 0.0;
    const double current = expectedSeconds(step);
    const double currentLeft = std::max(0.0, current * ratio() - inStep);
    // In a full sequence whose self calibration took 244 s, 62 s into Offset leaves 81 * 2 - 62 =
    // 100 s, plus 1761 * 2 = 3522 s ahead. That makes 3622 simulated seconds, or about 362 real
    // ones at speed 10.
    r.secondsLeft = (currentLeft + ahead * ratio()) / m_speed;
    double before = 0;
    for (int i = 0; i < m_current; ++i)
        before += expectedSeconds(m_steps[i]);
    // The elapsed time is scaled back to table seconds and capped at the step's own share, so an
    // overrunning step cannot eat into the next. In the same example this is 122 + 31 = 153 of
    // 1964, about 0.08.
    const double doneSeconds = before + std::min(current, inStep / ratio());
    r.done = total > 0 ? doneSeconds / total : 0.0;
    return r;
}
