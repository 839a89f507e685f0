/*
 * Keeps the selected device, the control states and the driver in step. An address click records
 * slot and address, points the device handle at that address and unlocks the outgoing box; option
 * changes are noted for saving at unload. Slots count from 1, because ListenerList[0] holds the
 * number of devices, while buttons count from 0.
 */
#include "terminal/Terminal.h"

#include "core/MessageFlags.h"
#include "station/GpibDriver.h"
#include "station/MessageBoxApi.h"
#include "station/Station.h"
#include "station/BusState.h"

Terminal::Terminal(Station &station, TerminalView &view)
    : m_station(station)
    , m_view(view)
{
}

TerminalState &Terminal::state()
{
    return m_station.terminal;
}

int Terminal::deviceCount()
{
    return m_station.bus.ListenerList[0];
}

int Terminal::slotMethod()
{
    const int slot = state().SelectedSlot;
    // A slot outside the table reads as 0, which means no checking.
    return slot >= 0 && slot < TerminalState::kSlots ? state().SyntaxMethod[static_cast<size_t>(slot)] : 0;
}

void Terminal::focusOutgoing()
{
    if (m_controls.sendListEnabled)
        m_view.setFocus(TerminalView::Focus::SendMessageList);
}

void Terminal::AddressClick(int k)
{
    // With three devices only buttons 0 to 2 are accepted; others leave the selection alone.
    if (k < 0 || k >= TerminalControls::kAddressButtons || k >= deviceCount())
        return;
    TerminalState &s = state();
    s.SelectedSlot = static_cast<int16_t>(k + 1);
    s.SelectedAddress = m_station.bus.ListenerList[static_cast<size_t>(k + 1)];
    m_station.driver().ibpad(s.TermDevice, s.SelectedAddress);
    m_controls.syntaxCheckEnabled = true;
    m_controls.sendToDeviceEnabled = true;
    m_controls.pressedButton = k;
    for (int i = 0; i < deviceCount() && i < TerminalControls::kAddressButtons; ++i)
        m_controls.addressBold[static_cast<size_t>(i)] = i == k;
    // The box is locked after loading with no device or several, and after the help; choosing a
    // device unlocks it.
    if (!m_controls.sendListEnabled) {
        m_controls.messageListsEnabled = true;
        m_controls.sendListEnabled = true;
    }
    refresh();
    focusOutgoing();
}

void Terminal::setOption(TerminalOption option, bool value)
{
    if (m_controls[option] == value)
        return;
    m_controls[option] = value;
    if (option == TerminalOption::ID || option == TerminalOption::IDN)
        m_controls.idAllEnabled = m_controls[TerminalOption::ID] || m_controls[TerminalOption::IDN];
    // TerminalUnload writes back only the options marked here.
    if (state().Activated)
        state().OptionChanged[static_cast<size_t>(option)] = true;
    refresh();
    focusOutgoing();
}

void Terminal::SelectDevice()
{
    ShowMessage(m_station, QStringLiteral("Select a device with the buttons under Device Address."),
                MessageFlags::OkOnly, QStringLiteral("Select Device"));
    focusOutgoing();
}

void Terminal::About()
{
    m_view.showAbout();
}

void Terminal::ReceivedKeyPress(int key)
{
    constexpr int kEnter = 13;
    constexpr int kTab = 9;
    // Enter and Tab move the focus only while sending is disabled.
    if (!m_controls.sendEnabled && (key == kEnter || key == kTab))
        m_view.setFocus(TerminalView::Focus::AddressButton0);
}
