#pragma once

#include "core/VirtualClock.h"
#include "sim/SignalPath.h"
#include "sim/SimulatedBus.h"
#include "sim/TdsScope.h"

#include <QByteArray>

#include <array>
#include <memory>

inline constexpr double kNotMeasurable = 9.9e37;

// A healthy instrument without acquisition noise, so readings can be compared exactly.
TdsParams quietParams(const QString &model = QStringLiteral("420A"));
Signal dc(double volts);
Signal sine(double frequency, double peakToPeak, double offset = 0.0);

// What the tests wire to the oscilloscope's inputs.
class FixedSignalPath : public SignalPath
{
public:
    Signal signalAt(ScopeInput input) const override { return m_signals[static_cast<size_t>(input)]; }
    void set(ScopeInput input, const Signal &signal) { m_signals[static_cast<size_t>(input)] = signal; }

private:
    std::array<Signal, kScopeInputCount> m_signals{};
};

// One simulated oscilloscope alone on a simulated bus, talked to as the program does.
class ScopeBench
{
public:
    explicit ScopeBench(const TdsParams &params = {});

    TdsScope &scope() { return *m_scope; }
    SimulatedBus &bus() { return m_bus; }
    VirtualClock &clock() { return m_clock; }
    FixedSignalPath &path() { return m_path; }

    void write(const QByteArray &command);
    // The whole reply without its terminator; timedOut tells a read that got nothing.
    QByteArray read(bool *timedOut = nullptr);
    QByteArray query(const QByteArray &command, bool *timedOut = nullptr);
    double number(const QByteArray &command);
    // Lets the scope's clock run on, as a program pauses before it reads a measurement: a second is
    // an acquisition at the sweeps the tests use and the update tick after it.
    void settle(double seconds = 1.0) { m_clock.advance(seconds); }
    void setTimeoutCode(int code);
    uint8_t serialPoll();

private:
    VirtualClock m_clock;
    SimulatedBus m_bus{m_clock};
    FixedSignalPath m_path;
    std::shared_ptr<TdsScope> m_scope;
    int m_handle = 0;
};
