/*
 * Carries the terminal from opening to closing. TerminalLoad resets the controls, gets a device
 * handle, loads the start-up list and labels the address buttons; TerminalFirstActivate then
 * applies the stored options once, and TerminalUnload saves what changed. The Activated flag links
 * the last two, and the folder set at loading is the default for the data folder read at
 * activation.
 */
#include "terminal/TerminalSession.h"

#include "bus/BusStartup.h"
#include "station/GpibDriver.h"
#include "station/Station.h"
#include "terminal/MessageLists.h"
#include "terminal/Terminal.h"
#include "terminal/TerminalOptions.h"
#include "station/BusState.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>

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
    // StartUpFile is built by adding its own separator, so a trailing one is removed.
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

} // namespace

void TerminalLoad(Terminal &t)
{
    TerminalState &s = t.state();
    Station &station = t.station();
    TerminalControls &c = t.controls();
    // Resets the controls in place, so no list, text or option of an earlier opening remains.
    c = TerminalControls{};
    c.caption = QStringLiteral("Embedded Baltrix");
    // The handle lives in the station's state, so a nonzero one is used again instead of opening
    // another.
    if (s.TermDevice == 0)
        s.TermDevice = static_cast<int16_t>(FindDevice(station, QString(), QString()));
    s.TerminalFolder = terminalFolder();
    s.StartUpFile = s.TerminalFolder + QLatin1Char('/') + QStringLiteral("StartUp.gmg");
    LoadStartUpList(t);

    // Devices beyond the 14 buttons get no caption.
    const int n = std::min(t.deviceCount(), int(TerminalControls::kAddressButtons));
    for (int i = 1; i <= n; ++i) {
        c.addressCaption[static_cast<size_t>(i - 1)] = QString::number(station.bus.ListenerList[static_cast<size_t>(i)]);
        c.addressEnabled[static_cast<size_t>(i - 1)] = true;
    }
    // A single device is selected at once; otherwise the outgoing box stays locked until an
    // address button is clicked.
    if (n == 1) {
        s.SelectedSlot = 1;
        s.SelectedAddress = station.bus.ListenerList[1];
        station.driver().ibpad(s.TermDevice, s.SelectedAddress);
        c.sendListEnabled = true;
        c.syntaxCheckEnabled = true;
    } else {
        c.messageListsEnabled = false;
    }
    t.refresh();
}

void TerminalFirstActivate(Terminal &t)
{
    TerminalState &s = t.state();
    TerminalControls &c = t.controls();
    if (s.Activated)
        return;
    s.Activated = true;
    t.view().doEvents();
    if (t.deviceCount() == 1) {
        t.focusOutgoing();
    } else {
        c.pressedButton = -1;
        c.deleteEnabled = false;
        t.view().setFocus(TerminalView::Focus::ReceivedMessages);
    }
    s.SelectedDataFolder = TerminalOptions::readSelectedDataFolder(s.TerminalFolder);
    // Activated is already true here, so setOption marks each option that differs from its reset
    // state.
    for (TerminalOption option : kCheckBoxes)
        t.setOption(option, TerminalOptions::read(option));
    // The two menu marks are set directly, without setOption's change mark, refresh and focus
    // move.
    c[TerminalOption::AutoClear] = TerminalOptions::read(TerminalOption::AutoClear);
    if (TerminalOptions::read(TerminalOption::SendToFile)) {
        c[TerminalOption::SendToFile] = true;
        c.autoClearEnabled = false;
    }
    t.refresh();
}

bool TerminalQueryClose(Terminal &t)
{
    return CloseQuestion(t);
}

void TerminalUnload(Terminal &t)
{
    TerminalState &s = t.state();
    if (s.SelectedDataFolder != s.TerminalFolder)
        TerminalOptions::writeSelectedDataFolder(s.SelectedDataFolder);
    // OptionChanged and the option array share the enum's order, so one index serves both.
    for (size_t i = 0; i < s.OptionChanged.size(); ++i)
        if (s.OptionChanged[i])
            TerminalOptions::write(static_cast<TerminalOption>(i), t.controls().option[i]);
    // Lets the next opening apply the stored options again.
    s.Activated = false;
}
