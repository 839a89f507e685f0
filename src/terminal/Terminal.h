#pragma once

#include "about/UtilityVersions.h"
#include "terminal/TerminalControls.h"
#include "station/TerminalState.h"
#include "terminal/TerminalView.h"

#include <QString>

class Station;

// The Baltrix terminal's state and controls: the station's terminal values, the control states, the
// front end, the selection of the device and the options. It calls nothing of the terminal above it;
// the sending, the message lists, the syntax check and the data files work on it from their own
// modules, and TerminalSession strings them together from load to unload.
class Terminal
{
public:
    Terminal(Station &station, TerminalView &view);

    Station &station() { return m_station; }
    TerminalState &state();
    TerminalControls &controls() { return m_controls; }
    const TerminalControls &controls() const { return m_controls; }
    TerminalView &view() { return m_view; }

    // Address button k (0..13): a click selects the device.
    void AddressClick(int k);
    // A check box changed to value (by the operator or when the stored options are applied).
    void setOption(TerminalOption option, bool value);
    // "Select &Device".
    void SelectDevice();
    void About();
    // A key pressed in the incoming box (Enter 13 or Tab 9 go to the first address button).
    void ReceivedKeyPress(int key);

    // The number of devices on the bus (ListenerList slot 0).
    int deviceCount();
    // The selected slot's syntax-check method.
    int slotMethod();
    // The keyboard focus into the outgoing box when it is enabled.
    void focusOutgoing();
    void refresh() { m_view.refresh(); }

private:
    Station &m_station;
    TerminalView &m_view;
    TerminalControls m_controls;
};
