#pragma once

#include <QList>
#include <QString>

#include <functional>

class Station;

// How far a verifying command has come: the test that runs, the share of the whole command done and the
// time left, estimated from the time each step takes on the simulated bench (its mandated waits and
// the instruments' own settling, in simulated seconds) and corrected by how long the steps done so far
// took against that. It changes no display or log line: the front ends show it beside them.
class RunProgress
{
public:
    // A step is a test of the catalogue (1..9) or the self calibration.
    static constexpr int kSelfCalibration = 0;

    struct Report
    {
        QString name;      // "Analog Bandwidth", "Self calibration"
        int test = 0;      // the test's number among the command's tests, 0 for the self calibration
        int tests = 0;     // how many tests the command runs
        double done = 0;   // 0..1 of the whole command
        double secondsLeft = 0;  // in real seconds at this bench's speed

        // "Test 3 of 9: Analog Bandwidth" or "Self calibration".
        QString statusText() const;
        // "[3/9] Analog Bandwidth, about 14 min left" (the self calibration: "[SPC] Self calibration, ...").
        QString consoleLine() const;
        // "about 14 min left", "about 40 s left".
        QString timeLeftText() const;
    };

    // speed: simulated seconds per real second (1 on a real bench).
    explicit RunProgress(Station &station, double speed = 1.0);

    // Wraps the station's test and self-calibration procedures so each step's start and end are seen.
    // Call after the procedures are registered.
    void install();

    // Called at each step's start with what to show.
    void setReporter(std::function<void(const Report &)> reporter) { m_reporter = std::move(reporter); }

    // The steps a command runs, in order; empty for a command that runs none.
    static QList<int> stepsOf(const QString &command);
    // The simulated seconds a step takes on the simulated bench.
    static double expectedSeconds(int step);

    void commandBegins(const QString &command);
    void commandEnds();
    bool active() const { return m_current >= 0; }
    // Where the command stands now (the time left counts down within a step); an empty name before the
    // command's first step.
    Report report() const;

private:
    void stepBegins(int step);
    void stepEnds();
    double ratio() const;

    Station &m_station;
    double m_speed;
    std::function<void(const Report &)> m_reporter;
    QList<int> m_steps;
    int m_current = -1;      // index into m_steps, -1 when no verifying command runs
    bool m_inStep = false;
    bool m_started = false;     // a step of the command has begun
    double m_stepStart = 0;
    double m_expectedDone = 0;  // expected seconds of the steps ended
    double m_actualDone = 0;    // their actual seconds
};
