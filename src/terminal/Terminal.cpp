#include "terminal/Terminal.h"

#include "bus/BusStartup.h"
#include "bus/GpibDriver.h"
#include "framework/MessageBoxApi.h"
#include "framework/Station.h"
#include "terminal/MessageLists.h"
#include "terminal/SyntaxCheck.h"
#include "terminal/TerminalOptions.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// The check boxes applied at the first activation, in this order; the two menu check marks follow.
constexpr TerminalOption kCheckBoxes[] = {
    TerminalOption::ID,      TerminalOption::IDN,   TerminalOption::FindMatching, TerminalOption::Caps,
    TerminalOption::AllowMultiple, TerminalOption::AddCR, TerminalOption::AddLF, TerminalOption::SelectNext,
};

QString terminalFolder()
{
    QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                         .filePath(QStringLiteral("Baltrix"));
    QDir().mkpath(folder);
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

} // namespace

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
    return slot >= 0 && slot < TerminalState::Slots ? state().SyntaxMethod[static_cast<size_t>(slot)] : 0;
}

void Terminal::focusOutgoing()
{
    if (m_controls.sendListEnabled)
        m_view.setFocus(TerminalView::Focus::SendMessageList);
}

void Terminal::Load()
{
    TerminalState &s = state();
    m_controls = TerminalControls{};
    m_controls.caption = QStringLiteral("Embedded Baltrix");
    if (s.TermDevice == 0)
        s.TermDevice = static_cast<int16_t>(FindDevice(m_station, QString(), QString()));
    s.TerminalFolder = terminalFolder();
    s.StartUpFile = s.TerminalFolder + QLatin1Char('/') + QStringLiteral("StartUp.gmg");
    LoadStartUpList(*this);

    const int n = std::min(deviceCount(), int(TerminalControls::AddressButtons));
    for (int i = 1; i <= n; ++i) {
        m_controls.addressCaption[static_cast<size_t>(i - 1)] = QString::number(m_station.bus.ListenerList[static_cast<size_t>(i)]);
        m_controls.addressEnabled[static_cast<size_t>(i - 1)] = true;
    }
    if (n == 1) {
        s.SelectedSlot = 1;
        s.SelectedAddress = m_station.bus.ListenerList[1];
        m_station.driver().ibpad(s.TermDevice, s.SelectedAddress);
        m_controls.sendListEnabled = true;
        m_controls.syntaxCheckEnabled = true;
    } else {
        m_controls.messageListsEnabled = false;
    }
    refresh();
}

void Terminal::FirstActivate()
{
    TerminalState &s = state();
    if (s.Activated)
        return;
    s.Activated = true;
    m_view.doEvents();
    if (deviceCount() == 1) {
        focusOutgoing();
    } else {
        m_controls.pressedButton = -1;
        m_controls.deleteEnabled = false;
        m_view.setFocus(TerminalView::Focus::ReceivedMessages);
    }
    s.SelectedDataFolder = TerminalOptions::readSelectedDataFolder(s.TerminalFolder);
    for (TerminalOption option : kCheckBoxes)
        setOption(option, TerminalOptions::read(option));
    m_controls[TerminalOption::AutoClear] = TerminalOptions::read(TerminalOption::AutoClear);
    if (TerminalOptions::read(TerminalOption::SendToFile)) {
        m_controls[TerminalOption::SendToFile] = true;
        m_controls.autoClearEnabled = false;
    }
    refresh();
}

bool Terminal::QueryClose()
{
    return CloseQuestion(*this);
}

void Terminal::Unload()
{
    TerminalState &s = state();
    if (s.SelectedDataFolder != s.TerminalFolder)
        TerminalOptions::writeSelectedDataFolder(s.SelectedDataFolder);
    for (size_t i = 0; i < s.OptionChanged.size(); ++i)
        if (s.OptionChanged[i])
            TerminalOptions::write(static_cast<TerminalOption>(i), m_controls.option[i]);
    s.Activated = false;
}

void Terminal::AddressClick(int k)
{
    if (k < 0 || k >= TerminalControls::AddressButtons || k >= deviceCount())
        return;
    TerminalState &s = state();
    s.SelectedSlot = static_cast<int16_t>(k + 1);
    s.SelectedAddress = m_station.bus.ListenerList[static_cast<size_t>(k + 1)];
    m_station.driver().ibpad(s.TermDevice, s.SelectedAddress);
    m_controls.syntaxCheckEnabled = true;
    m_controls.sendToDeviceEnabled = true;
    m_controls.pressedButton = k;
    for (int i = 0; i < deviceCount() && i < TerminalControls::AddressButtons; ++i)
        m_controls.addressBold[static_cast<size_t>(i)] = i == k;
    if (!m_controls.sendListEnabled) {
        m_controls.messageListsEnabled = true;
        m_controls.sendListEnabled = true;
    }
    refresh();
    focusOutgoing();
}

void Terminal::AddressDoubleClick(int k)
{
    AddressClick(k);
    if (state().SelectedSlot == k + 1)
        OpenSyntaxCheck(*this);
}

void Terminal::setOption(TerminalOption option, bool value)
{
    if (m_controls[option] == value)
        return;
    m_controls[option] = value;
    if (option == TerminalOption::ID || option == TerminalOption::IDN)
        m_controls.idAllEnabled = m_controls[TerminalOption::ID] || m_controls[TerminalOption::IDN];
    if (state().Activated)
        state().OptionChanged[static_cast<size_t>(option)] = true;
    refresh();
    focusOutgoing();
}

void Terminal::SelectDevice()
{
    ShowMessage(m_station, QStringLiteral("Select a device with the buttons under Device Address."), 0,
                QStringLiteral("Select Device"));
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
    if (!m_controls.sendEnabled && (key == kEnter || key == kTab))
        m_view.setFocus(TerminalView::Focus::AddressButton0);
}
