// Opening and closing the terminal, device selection and the persisted options.
#include "TerminalBench.h"

#include "bus/GpibConstants.h"
#include "sim/Sg5030Generator.h"
#include "sim/TdsScope.h"
#include "terminal/DataFiles.h"
#include "terminal/MessageLists.h"
#include "station/BusState.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

// The answer gets a line end and idnOnly stays false, so the device gives this same reply to
// whatever message reaches it.
std::shared_ptr<SimDevice> reply(const char *text)
{
    return std::make_shared<ReplyDevice>(QByteArray(text) + "\n");
}

// Asks the driver which primary address the terminal's handle stands for, so a test checks the
// handle itself and not only the station's SelectedAddress. The start value -1 is no bus address,
// so a query that writes nothing cannot match an expected one.
int padOf(TerminalBench &b)
{
    int pad = -1;
    b.sim.station().driver().ibask(b.sim.station().terminal.TermDevice, Gpib::IbaPAD, &pad);
    return pad;
}

} // namespace

TEST(TerminalWindow, OneDeviceIsSelectedAtOnce)
{
    TerminalBench b({{9, reply("A")}});
    Terminal &t = b.open();
    const TerminalControls &c = t.controls();
    EXPECT_EQ(c.caption, "Embedded Baltrix");
    EXPECT_EQ(b.sim.station().terminal.SelectedSlot, 1);
    EXPECT_EQ(b.sim.station().terminal.SelectedAddress, 9);
    EXPECT_EQ(padOf(b), 9);
    EXPECT_TRUE(c.sendListEnabled);
    EXPECT_TRUE(c.syntaxCheckEnabled);
    EXPECT_TRUE(c.messageListsEnabled);
    // Not pressed, not bold, and no file transfer until a button is clicked.
    EXPECT_FALSE(c.sendToDeviceEnabled);
    EXPECT_FALSE(c.addressBold[0]);
    EXPECT_EQ(c.addressCaption[0], "9");
    EXPECT_FALSE(c.addressEnabled[1]);
    // The view records each focus change in turn; only the last one, where the focus ends up after
    // load and activation, matters here.
    EXPECT_EQ(b.view.focus.back(), TerminalView::Focus::SendMessageList);
}

TEST(TerminalWindow, SeveralDevicesWaitForAButtonAndSlotThreeIsButtonTwo)
{
    TerminalBench b({{2, reply("A")}, {4, reply("B")}, {17, reply("C")}});
    Terminal &t = b.open();
    const TerminalControls &c = t.controls();
    EXPECT_FALSE(c.sendListEnabled);
    EXPECT_FALSE(c.messageListsEnabled);
    EXPECT_EQ(c.pressedButton, -1);
    EXPECT_EQ(b.view.focus.back(), TerminalView::Focus::ReceivedMessages);
    EXPECT_EQ((std::array<QString, 4>{c.addressCaption[0], c.addressCaption[1], c.addressCaption[2], c.addressCaption[3]}),
              (std::array<QString, 4>{"2", "4", "17", ""}));
    EXPECT_TRUE(c.addressEnabled[2]);
    EXPECT_FALSE(c.addressEnabled[3]);

    // Buttons count from 0 and slots from 1: button 2 selects slot 3, the third device attached,
    // at address 17.
    t.AddressClick(2);
    EXPECT_EQ(b.sim.station().terminal.SelectedSlot, 3);
    EXPECT_EQ(padOf(b), 17);
    EXPECT_EQ((std::array<bool, 3>{c.addressBold[0], c.addressBold[1], c.addressBold[2]}), (std::array<bool, 3>{false, false, true}));
    EXPECT_TRUE(c.sendListEnabled);
    EXPECT_TRUE(c.messageListsEnabled);
    EXPECT_TRUE(c.sendToDeviceEnabled);
    EXPECT_TRUE(c.syntaxCheckEnabled);
    // A button beyond the bus's devices selects nothing.
    t.AddressClick(5);
    EXPECT_EQ(b.sim.station().terminal.SelectedSlot, 3);
}

TEST(TerminalWindow, IdAllFollowsTheTwoIdentityBoxes)
{
    TerminalBench b({{2, reply("A")}});
    Terminal &t = b.open();
    EXPECT_TRUE(t.controls().idAllEnabled);
    // One checked identity box is enough to keep the button enabled. Only clearing both disables
    // it, and checking either one again brings it back at once.
    t.setOption(TerminalOption::ID, false);
    EXPECT_TRUE(t.controls().idAllEnabled);
    t.setOption(TerminalOption::IDN, false);
    EXPECT_FALSE(t.controls().idAllEnabled);
    t.setOption(TerminalOption::IDN, true);
    EXPECT_TRUE(t.controls().idAllEnabled);
}

TEST(TerminalWindow, ReopeningKeepsTheHandleReloadsTheListAndAppliesTheOptions)
{
    TerminalBench b({{2, reply("A")}, {4, reply("B")}});
    Station &station = b.sim.station();
    // The second open() replaces the bench's terminal and destroys this one, so first must not be
    // used after that. The handle is copied out for the comparison.
    Terminal &first = b.open();
    const int16_t handle = station.terminal.TermDevice;
    // Without this check two failed openings would both leave 0 and still compare as the same
    // handle.
    ASSERT_GT(handle, 0);
    first.setOption(TerminalOption::Caps, false);
    first.setOption(TerminalOption::AddLF, true);
    first.AddressClick(1);
    b.send(QStringLiteral("NEW?"));
    station.terminal.SelectedDataFolder = QStringLiteral("/elsewhere/");
    ASSERT_TRUE(TerminalQueryClose(first));   // answered Yes: the list is saved as the start-up list
    TerminalUnload(first);
    // Taken after the unload, so the traffic of the click, the sending and the closing is not
    // counted against the second window.
    const long callsBefore = b.sim.bus().callCount();

    Terminal &second = b.open();
    EXPECT_EQ(station.terminal.TermDevice, handle);
    // No second search: only the buttons' selection and nothing else touched the bus.
    EXPECT_EQ(b.sim.bus().callCount(), callsBefore);
    // NEW? stands last because the text sent from the first window joined the list, was saved on
    // closing and is read back here.
    EXPECT_EQ(second.controls().list, (QStringList{"<Help>", "ID?", "*IDN?", "INIT", "FAC", "SET?", "NEW?"}));
    EXPECT_FALSE(second.controls()[TerminalOption::Caps]);
    EXPECT_TRUE(second.controls()[TerminalOption::AddLF]);
    EXPECT_EQ(station.terminal.SelectedDataFolder, "/elsewhere/");
    // The selection is kept for the program, the window shows it again only after a click.
    EXPECT_EQ(station.terminal.SelectedSlot, 2);
}

TEST(TerminalWindow, OptionsAreReadFromAndWrittenToTheSettingsFile)
{
    TerminalBench b({{2, reply("A")}});
    const QString app = QStringLiteral("Baltrix");
    const QString section = QStringLiteral("Settings");
    // These values are stored after the bench is built, since its constructor deletes the options,
    // and before open(), which reads them.
    SaveSetting(app, section, QStringLiteral("Caps Only"), QStringLiteral("0"));
    SaveSetting(app, section, QStringLiteral("ID"), QStringLiteral("yes"));   // not a number: 0
    SaveSetting(app, section, QStringLiteral("Add CR"), QStringLiteral("1"));
    SaveSetting(app, section, QStringLiteral("Auto Clear"), QStringLiteral("1"));
    SaveSetting(app, section, QStringLiteral("Send To File"), QStringLiteral("2"));
    Terminal &t = b.open();
    const TerminalControls &c = t.controls();
    EXPECT_FALSE(c[TerminalOption::Caps]);
    EXPECT_FALSE(c[TerminalOption::ID]);
    // Nothing is stored for this option, so it shows the default, which is on.
    EXPECT_TRUE(c[TerminalOption::IDN]);
    EXPECT_TRUE(c[TerminalOption::AddCR]);
    EXPECT_TRUE(c[TerminalOption::AutoClear]);
    // The stored 2 counts as checked just as a 1 does.
    EXPECT_TRUE(c[TerminalOption::SendToFile]);
    EXPECT_FALSE(c.autoClearEnabled);
    EXPECT_FALSE(c.sendToFileOnce);

    // Applying a stored value that differs from the box counts as a change and is written back; the
    // options left as they were, and the menu check marks, are not.
    t.setOption(TerminalOption::SelectNext, true);
    TerminalUnload(t);
    // A separate settings object reads the stored texts, so the checks below do not depend on the
    // terminal's own controls.
    QSettings file(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Osvanti"), app);
    EXPECT_EQ(file.value("Settings/Caps Only").toString(), "0");
    EXPECT_EQ(file.value("Settings/Add CR").toString(), "1");
    EXPECT_EQ(file.value("Settings/Select Next ListItem").toString(), "1");
    // The unreadable text is treated as off but stays in the file; no 0 is written over it.
    EXPECT_EQ(file.value("Settings/ID").toString(), "yes");
    EXPECT_FALSE(file.contains("Settings/Find Matching Commands"));
    EXPECT_FALSE(file.contains("Settings/SelectedDataFolder"));
    EXPECT_EQ(TerminalVersion(), "2025-02-17 - v2.1");
}

TEST(TerminalWindow, TheFirstListenerHandleLeavesTheScopeHandleInSlotOne)
{
    TerminalBench b({{1, reply("A")}, {4, reply("B")}});
    BusState &bus = b.sim.station().bus;
    bus.ListenerDevices[1] = 42;   // the oscilloscope's handle, found at start-up
    Terminal &t = b.open();
    EXPECT_EQ(bus.ListenerDevices[1], 42);
    EXPECT_NE(b.sim.station().terminal.TermDevice, 42);
    EXPECT_GT(b.sim.station().terminal.TermDevice, 0);
    (void)t;
}

TEST(TerminalWindow, DataFoldersAreTheChosenFilesFolder)
{
    TerminalBench b({{2, reply("A")}});
    Terminal &t = b.open();
    const QString folder = TerminalBench::folder() + QStringLiteral("/Data");
    // The bench constructor removed the whole folder, so the path and an empty file are made anew
    // for each run.
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Data.dat");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The view hands out one queued path per dialog and an empty string once the queue is used up.
    b.view.files.push_back(path);
    DisplayFile(t);
    // The remembered folder ends in a slash, unlike the path it was made from.
    EXPECT_EQ(b.sim.station().terminal.SelectedDataFolder, folder + QLatin1Char('/'));
    EXPECT_EQ(b.view.opened, QStringList{path});
    // A dialog is recorded as title, folder and file name joined by bars. Comparing only the start
    // leaves the rest of the folder and the suggested name open.
    EXPECT_TRUE(b.view.dialogs.first().startsWith("Show Data File|" + TerminalBench::folder()));
}
