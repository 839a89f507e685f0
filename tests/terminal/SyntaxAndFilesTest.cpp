// The syntax check and the data files.
#include "TerminalBench.h"

#include "core/MessageFlags.h"
#include "station/GpibDriver.h"
#include "sim/At5010Attenuator.h"
#include "sim/Cg5011Generator.h"
#include "sim/Sg5030Generator.h"
#include "sim/Si5010Scanner.h"
#include "sim/SmeGenerator.h"
#include "sim/TdsScope.h"
#include "terminal/DataFiles.h"
#include "terminal/MessageLists.h"
#include "terminal/SendMessage.h"
#include "terminal/SyntaxCheck.h"
#include "station/BusState.h"

#include <QFile>

#include <gtest/gtest.h>

// Covers the two things that can happen around a send: a check of the device's status for rejected
// commands, and the use of files in place of the incoming box or the typed text. A syntax method
// is chosen through the scripted view, kept per address, and marked by a blue address button. When
// a command is rejected its reply is not read, and a label blinks under a timer which the tests
// step by hand with BlinkTick. For files, the path is queued in the view before the call; an empty
// queue acts as Cancel in the dialog.
TEST(SyntaxCheck, ARejectedQueryIsNotReadAndTheLabelBlinksToVisible)
{
    struct Case
    {
        const char *name;
        int method;
        std::shared_ptr<SimDevice> device;
        const char *good;
        const char *goodReply;
    };
    // The two methods go with two families of instrument: the one checked through its status
    // registers answers "*IDN?", the one checked by serial poll answers "ID?".
    const Case cases[] = {
        {"status registers", SyntaxMethods::kStatusRegisters, std::make_shared<TdsScope>(), "*IDN?", "01: TEKTRONIX,TDS 420A"},
        {"serial poll", SyntaxMethods::kSerialPoll, std::make_shared<Sg5030Generator>(), "ID?", "01: ID TEK/SG5030"},
    };
    for (const Case &c : cases) {
        TerminalBench b({{1, c.device}});
        Terminal &t = b.open();
        b.view.method = c.method;
        // Slot 0 is double-clicked, but the method is stored under address 1. The button colour
        // goes by slot, the method by address.
        AddressDoubleClick(t, 0);
        EXPECT_EQ(b.view.syntaxCaptions, QStringList{" Syntax Checking for device at address 1 "});
        EXPECT_TRUE(t.controls().addressBlue[0]);
        EXPECT_EQ(b.sim.station().terminal.SyntaxMethod[1], c.method);

        // Time is taken from the simulated clock, so a read that waited for its timeout would show
        // up here although the test itself runs fast.
        const double start = b.sim.clock().now();
        b.send(QStringLiteral("*IDX?"));
        EXPECT_LT(b.sim.clock().now() - start, 1.0) << c.name;   // no 10 s read
        EXPECT_TRUE(b.sim.op().questions().isEmpty()) << c.name;
        EXPECT_TRUE(t.controls().received.isEmpty());
        EXPECT_TRUE(t.controls().timerEnabled);
        // The label starts hidden with the timer running, and it is the first tick that shows it.
        EXPECT_FALSE(t.controls().syntaxErrorVisible);
        int ticks = 0;
        bool shown[7] = {};
        while (t.controls().timerEnabled && ticks < 20) {
            BlinkTick(t);
            shown[ticks++] = t.controls().syntaxErrorVisible;
        }
        EXPECT_EQ(ticks, 7) << c.name;
        // The label changes on each tick, starting from hidden, so an odd number of ticks leaves
        // it visible: shown after the 1st, hidden after the 2nd, shown after the 7th. The count
        // returns to 0, ready for the next error.
        EXPECT_TRUE(shown[0] && !shown[1] && shown[6]);
        EXPECT_EQ(b.sim.station().terminal.BlinkCount, 0);

        b.send(QString::fromLatin1(c.good));
        // The next accepted command takes the label away, and its reply is read as usual.
        EXPECT_FALSE(t.controls().syntaxErrorVisible) << c.name;
        EXPECT_TRUE(t.controls().received.startsWith(QString::fromLatin1(c.goodReply))) << c.name
                                                                                      << t.controls().received.toStdString();
    }
    // The status value is judged by method: 112 is an error for the status registers and 113 for
    // the serial poll, while 97 is none for the status registers. Without a method no value is an
    // error, as 96 shows.
    EXPECT_TRUE(IsSyntaxError(SyntaxMethods::kStatusRegisters, 112));
    EXPECT_FALSE(IsSyntaxError(SyntaxMethods::kStatusRegisters, 97));
    EXPECT_TRUE(IsSyntaxError(SyntaxMethods::kSerialPoll, 113));
    EXPECT_FALSE(IsSyntaxError(SyntaxMethods::kNone, 96));
}

TEST(SyntaxCheck, NoneRestoresTheColourAndSendsNothing)
{
    auto device = std::make_shared<ReplyDevice>("R\n");
    TerminalBench b({{1, device}, {2, std::make_shared<ReplyDevice>("S\n")}});
    Terminal &t = b.open();
    t.AddressClick(0);
    b.view.method = SyntaxMethods::kSerialPoll;
    OpenSyntaxCheck(t);
    EXPECT_TRUE(t.controls().addressBlue[0]);
    // Recording starts only after the first method was set, so whatever that step sent does not
    // count. An empty record then shows that choosing None sends nothing.
    device->setRecording(true);
    b.view.method = SyntaxMethods::kNone;
    OpenSyntaxCheck(t);
    EXPECT_FALSE(t.controls().addressBlue[0]);
    EXPECT_TRUE(device->recorded().isEmpty());
}

TEST(DataFiles, CaptureOnceThenTheBoxAgain)
{
    TerminalBench b({{4, std::make_shared<ReplyDevice>("CAPTURED\n")}});
    Terminal &t = b.open();
    const QString path = TerminalBench::folder() + QStringLiteral("/Data.dat");
    SendtoFileOnce(t);
    EXPECT_FALSE(t.controls().autoClearEnabled);
    // The dialog opens during the send, so the path has to be waiting before it.
    b.view.files.push_back(path);
    b.send(QStringLiteral("CURVE?"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file gets the reply as it came, with its line feed and without the address that the box
    // puts in front.
    EXPECT_EQ(file.readAll(), QByteArray("CAPTURED\n"));
    EXPECT_TRUE(t.controls().received.isEmpty());
    // The line feed is counted here: 8 letters and 1 line feed make 9.
    EXPECT_EQ(t.controls().receivedCharacters, " 9 ");
    EXPECT_TRUE(t.controls().clearEnabled);
    EXPECT_FALSE(t.controls().sendToFileOnce);
    EXPECT_TRUE(t.controls().autoClearEnabled);
    EXPECT_TRUE(b.view.dialogs.first().startsWith("Save Incoming Message to File|"));
    EXPECT_TRUE(b.view.dialogs.first().endsWith("|Data"));
    // The warning came once; the next query goes to the box.
    EXPECT_EQ(b.sim.op().questions().size(), 1);
    EXPECT_EQ(b.sim.op().questions()[0].flags, 52);
    b.send(QStringLiteral("CURVE?"));
    EXPECT_EQ(t.controls().received, "04: CAPTURED\r\n");
}

TEST(DataFiles, CaptureAllTheTimeAndItsInterplayWithOnce)
{
    TerminalBench b({{4, std::make_shared<ReplyDevice>("CAPTURED\n")}});
    Terminal &t = b.open();
    // Switched on beforehand to show that capturing only disables this option and does not lose
    // its value.
    t.controls()[TerminalOption::AutoClear] = true;
    SendToFile(t);
    EXPECT_FALSE(t.controls().autoClearEnabled);
    // The two capture modes exclude each other: choosing one switches the other off, in both
    // directions.
    SendtoFileOnce(t);
    EXPECT_TRUE(t.controls().sendToFileOnce);
    EXPECT_FALSE(t.controls()[TerminalOption::SendToFile]);
    SendToFile(t);
    EXPECT_FALSE(t.controls().sendToFileOnce);
    // Cancel in the file dialog: nothing sent, nothing captured, the list unchanged.
    const auto listSize = t.controls().list.size();
    // No path is queued, which acts as Cancel. The command is dropped before it can join the list.
    b.send(QStringLiteral("ONE?"));
    EXPECT_EQ(t.controls().list.size(), listSize);
    const QString path = TerminalBench::folder() + QStringLiteral("/All.dat");
    // Two rounds show that this mode outlasts a capture, unlike the one-time mode. Each send opens
    // the dialog again, so each round queues its own path.
    for (int i = 0; i < 2; ++i) {
        b.view.files.push_back(path);
        b.send(QStringLiteral("TWO?"));
        EXPECT_TRUE(t.controls()[TerminalOption::SendToFile]);
        EXPECT_TRUE(t.controls().received.isEmpty());
    }
    // The same call works as a switch: this one turns capturing off, and AutoClear is enabled
    // again with the value it had.
    SendToFile(t);
    EXPECT_TRUE(t.controls().autoClearEnabled);
    EXPECT_TRUE(t.controls()[TerminalOption::AutoClear]);
}

TEST(DataFiles, SendingAFileAsksUntilYesAndSendsItWhole)
{
    auto device = std::make_shared<ReplyDevice>("R\n");
    device->setRecording(true);
    TerminalBench b({{6, device}});
    Terminal &t = b.open();
    t.AddressClick(0);
    const QString path = TerminalBench::folder() + QStringLiteral("/Setup.dat");
    {
        // The inner block closes the file before the terminal opens it, so all the bytes are on
        // disk by then.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the data contains a NUL, where a plain string would end: 9
        // characters, the NUL and one control byte make 11.
        file.write(QByteArray("CH1:SCA 1\0\x01", 11));
    }
    ScriptedOperator &op = b.sim.op();
    // Yes to the warning, No to the first confirmation (the dialog opens again), then Cancel.
    op.queueAnswers({MessageFlags::Yes, MessageFlags::No});
    b.view.files.push_back(path);
    SendToDevice(t);
    // The queued path answers the first dialog. After the No the dialog opens a second time, finds
    // the queue empty and is cancelled.
    EXPECT_EQ(b.view.dialogs.size(), 2);
    EXPECT_TRUE(b.view.dialogs[0].startsWith("Send Data from File to the Device at Address 6|"));
    EXPECT_EQ(op.questions()[1].text, "Are you sure you want to send the content of the file: Setup.dat\nto the device at address 6.");
    EXPECT_TRUE(device->recorded().isEmpty());

    // The warning is not asked again; Yes sends every byte as it is.
    b.view.files.push_back(path);
    SendToDevice(t);
    // One warning and two confirmations make three. The third question has no queued answer and
    // still lets the file go out.
    EXPECT_EQ(op.questions().size(), 3);
    // The whole content arrives as a single write, not line by line.
    ASSERT_EQ(device->recorded().size(), 1);
    EXPECT_EQ(device->recorded()[0], QByteArray("CH1:SCA 1\0\x01", 11));
    EXPECT_FALSE(b.view.busy);
}

TEST(SyntaxCheck, EveryInstrumentOfTheBenchFlagsAnUnknownCommandTheWayItsFamilyDoes)
{
    // statusWithReply is the byte a serial poll returns while a reply is still waiting and an
    // error is pending. It differs by family: 112 for the instruments with status registers, 113
    // for the others.
    struct Case
    {
        const char *name;
        std::shared_ptr<SimDevice> device;
        int method;
        const char *withReply;   // a message with a reply and an unknown command
        int statusWithReply;
    };
    const Case cases[] = {
        {"TDS", std::make_shared<TdsScope>(), SyntaxMethods::kStatusRegisters, "*IDN?;BOGUS", 112},
        {"SME", std::make_shared<SmeGenerator>(), SyntaxMethods::kStatusRegisters, "*IDN?;BOGUS", 112},
        {"SG 5030", std::make_shared<Sg5030Generator>(), SyntaxMethods::kSerialPoll, "ID?;BOGUS", 113},
        {"CG 5011", std::make_shared<Cg5011Generator>(), SyntaxMethods::kSerialPoll, "ID?;BOGUS", 113},
        {"AT 5010", std::make_shared<At5010Attenuator>(), SyntaxMethods::kSerialPoll, "ID?;BOGUS", 113},
        {"SI 5020", std::make_shared<Si5020Scanner>(), SyntaxMethods::kSerialPoll, "ID?;BOGUS", 113},
        {"SI 5010", std::make_shared<Si5010Scanner>(), SyntaxMethods::kSerialPoll, "ID?;BOGUS", 113},
    };
    for (const Case &c : cases) {
        TerminalBench b({{1, c.device}});
        Terminal &t = b.open();
        b.view.method = c.method;
        OpenSyntaxCheck(t);
        // This command has no question mark, so no reply is involved and the error can only come
        // from the status check.
        b.send(QStringLiteral("BOGUS 1"));
        EXPECT_TRUE(t.controls().timerEnabled) << c.name;
        EXPECT_TRUE(b.sim.station().bus.GpibErrorFlag) << c.name;

        PreSendClear(t);
        GpibDriver &driver = b.sim.station().driver();
        const int device = b.sim.station().terminal.TermDevice;
        const QByteArray message(c.withReply);
        // The message goes straight to the driver because the terminal's own send would check the
        // status and read the reply. Here the reply must still be waiting when the device is
        // polled.
        driver.ibwrt(device, message.constData(), static_cast<long>(message.size()));
        char statusByte = 0;
        driver.ibrsp(device, &statusByte);
        // A plain char may be signed, so without the cast a status byte of 128 or more would
        // compare as a negative number.
        EXPECT_EQ(static_cast<uint8_t>(statusByte), c.statusWithReply) << c.name;
    }
}
