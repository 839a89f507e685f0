#include "sim/TdsScope.h"

#include "sim/SignalPath.h"

#include <algorithm>
#include <utility>

// How the readings of the simulated oscilloscope lag a change: what reaches the inputs is watched,
// and while the readings are not yet up to date they are computed from the state before the change.

void TdsScope::setSignalPath(const SignalPath *path)
{
    m_path = path;
    m_inputs = currentInputs();
    m_inputsSeenAt = now();
}

TdsScope::InputSignals TdsScope::currentInputs() const
{
    InputSignals inputs{};
    if (!m_path)
        return inputs;
    for (int i = 0; i < kScopeInputCount; ++i)
        inputs[static_cast<size_t>(i)] = m_path->signalAt(static_cast<ScopeInput>(i));
    return inputs;
}

void TdsScope::noticeInputs()
{
    const InputSignals inputs = currentInputs();
    const double seen = now();
    if (inputs != m_inputs) {
        // A source or relay that settled since the last look made the change then; anything else
        // (a command, a hand) is looked at as soon as it is made.
        const double settled = m_path ? m_path->lastSettledAt(seen) : 0.0;
        const double at = settled > m_inputsSeenAt ? settled : seen;
        recordChanged(at, m_settings, m_inputs);
        m_inputs = inputs;
    }
    m_inputsSeenAt = seen;
}

int TdsScope::acquisitionsPerRecord() const
{
    // A stopped acquisition keeps its record; an average is complete after as many acquisitions as it has.
    if (!m_settings.running)
        return 0;
    return m_settings.acqMode == AcqMode::Average ? m_settings.numAverages : 1;
}

void TdsScope::recordChanged(double at, const Settings &before, const InputSignals &inputsBefore)
{
    const double acquiring = acquisitionsPerRecord() * acquisitionSeconds();
    if (m_updates.recordChanged(at, acquiring))
        m_shown = ShownState{before, inputsBefore};
}

void TdsScope::setupChanged(int slot, const MeasurementSetup &before)
{
    if (m_updates.setupChanged(slot, now()))
        m_shownSetups[static_cast<size_t>(slot)] = before;
}

double TdsScope::displayedValue(int slot)
{
    const double t = now();
    const MeasurementSetup &setup = m_updates.setupCurrent(slot, t) ? m_settings.measurements[static_cast<size_t>(slot)]
                                                                    : m_shownSetups[static_cast<size_t>(slot)];
    if (!setup.state)
        return TdsWaveform::kNotMeasurable;
    return valueOn(setup, !m_updates.displayCurrent(t));
}

double TdsScope::immediateValue()
{
    return valueOn(m_settings.immediate, !m_updates.recordCurrent(now()));
}

bool TdsScope::readingLags(int slot) const
{
    const double t = now();
    if (slot < 0)
        return !m_updates.recordCurrent(t);
    return !m_updates.displayCurrent(t) || !m_updates.setupCurrent(slot, t);
}

double TdsScope::valueOn(const MeasurementSetup &setup, bool shownState)
{
    if (!shownState)
        return measurementValue(setup);
    // The set-up is copied first: it may live in the settings that are swapped out.
    const MeasurementSetup measured = setup;
    std::swap(m_settings, m_shown.settings);
    m_useShown = true;
    const double value = measurementValue(measured);
    m_useShown = false;
    std::swap(m_settings, m_shown.settings);
    return value;
}
