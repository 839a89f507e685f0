/*
 * Moves the station's shared DelayedTrigLevel by button steps and records how the dialog closed.
 * The level buttons are disabled until activate runs, and the first accepted click enables them
 * all. Accepted clicks send the level to the oscilloscope; the closing calls only set state.
 */
#include "verification/DelayedTrigDialog.h"

#include "bus/DeviceMessaging.h"
#include "core/Format.h"
#include "station/Station.h"
#include "station/ScopeState.h"
#include "station/TestState.h"

#include <cstdlib>

DelayedTrigDialog::DelayedTrigDialog(Station &station, const QString &caption)
    : m_station(station)
    , m_caption(caption)
{
}

bool DelayedTrigDialog::increasing() const
{
    return m_caption.startsWith(QLatin1String("In"));
}

void DelayedTrigDialog::activate()
{
    const bool up = increasing();
    // Buttons 0 and 2 work at first for a caption starting with "In", buttons 1 and 3 otherwise.
    m_enabled = {up, !up, up, !up};
}

bool DelayedTrigDialog::isLevelButtonEnabled(int index) const
{
    return index >= 0 && index < kLevelButtonCount && m_enabled[static_cast<size_t>(index)];
}

int DelayedTrigDialog::level() const
{
    return m_station.tests.DelayedTrigLevel;
}

void DelayedTrigDialog::clickLevel(int index)
{
    if (!isOpen() || !isLevelButtonEnabled(index))
        return;
    m_enabled.fill(true);
    int16_t &level = m_station.tests.DelayedTrigLevel;
    level = static_cast<int16_t>(level + kLevelButtons[static_cast<size_t>(index)].change);
    // The level is not clamped: the step past the limit closes the dialog and is still sent.
    if (std::abs(level) > kLevelLimit)
        m_closing = Closing::BeyondRange;
    sendLevel();
}

void DelayedTrigDialog::wontTrig()
{
    if (!isOpen())
        return;
    m_station.tests.DelayedTrigLevel = kLevelLimit;
    m_closing = Closing::WontTrig;
}

void DelayedTrigDialog::trigd()
{
    if (isOpen())
        m_closing = Closing::Triggered;
}

void DelayedTrigDialog::cancel()
{
    if (!isOpen())
        return;
    m_station.tests.TestAborted = true;
    m_closing = Closing::Cancelled;
}

void DelayedTrigDialog::sendLevel()
{
    // The level counts in millivolts: 25 goes out as 25E-3.
    DevWrite(m_station, m_station.scope.ScopeDevice,
             QStringLiteral("TRIG:DELA:LEV ") + NumberText(m_station.tests.DelayedTrigLevel) + QStringLiteral("E-3"));
}
