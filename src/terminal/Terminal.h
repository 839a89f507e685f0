#pragma once

#include "about/UtilityVersions.h"
#include "terminal/TerminalControls.h"
#include "terminal/TerminalState.h"
#include "terminal/TerminalView.h"

#include <QString>

class Station;

// One opening of the Baltrix terminal: its controls, the load and first activation, the selection
// of the device and the options, and the unload. The sending, the message lists, the syntax check
// and the data files work on it from their own modules.
class Terminal
{
public:
    Terminal(Station &station, TerminalView &view);

    Station &station() { return m_station; }
    TerminalState &state();
    TerminalControls &controls() { return m_controls; }
    const TerminalControls &controls() const { return m_controls; }
    TerminalView &view() { return m_view; }

    void Load();
    void FirstActivate();
    // The close question; true when the window may close, then Unload runs.
    bool QueryClose();
    void Unload();

    // Address button k (0..13): click selects the device, double click also opens the dialog.
    void AddressClick(int k);
    void AddressDoubleClick(int k);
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
