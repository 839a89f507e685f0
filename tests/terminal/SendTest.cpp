// "&Send", the incoming box and "&Id All".
#include "TerminalBench.h"

#include "core/MessageFlags.h"
#include "sim/Sg5030Generator.h"
#include "terminal/DataFiles.h"
#include "terminal/MessageLists.h"
#include "terminal/SendMessage.h"

#include <gtest/gtest.h>

namespace {

// Sends commands through the terminal and follows them to the device and back into the incoming
// box. A question mark in the command decides whether a reply is read; a reply is then cut into
// lines, each with a two-digit address in front and a line end behind, and put above the older
// ones. Simulated devices record what was written, and the simulated clock shows what unanswered
// queries cost. The same sends also feed the outgoing list and open the help text, which stays
// until the box is cleared.
const QString kCrLf = QStringLiteral("\r\n");

struct QueryCase
{
    const char *typed;
    const char *sent;
};

} // namespace

TEST(TerminalSend, TheFirstDoubleQuestionMarkIsRemoved)
{
    const QueryCase cases[] = {{"ABC??", "ABC"}, {"AB??CD", "ABCD"}, {"??", ""}, {"A?", "A?"}, {"A???", "A?"}, {"A??B??", "AB??"}};
    for (const QueryCase &c : cases)
        EXPECT_EQ(QueryCommand(QString::fromLatin1(c.typed)), QString::fromLatin1(c.sent)) << c.typed;
}

TEST(TerminalSend, AQueryIsWrittenWithItsTerminatorsAndTheReplyGoesOnTop)
{
    const QByteArray reply37 = "TEKTRONIX,TDS 420A,0,CF:91.1CT FV:1.0";
    // Guards the expected count below: the box must report 37, the length of the reply without its
    // line feed.
    ASSERT_EQ(reply37.size(), 37);
    auto device = std::make_shared<ReplyDevice>(reply37 + "\n");
    device->setRecording(true);
    TerminalBench b({{5, device}});
    Terminal &t = b.open();
    // With AddCR off and AddLF on, the command ends in "\n" alone, so the recorded bytes show that
    // the two options work separately.
    t.setOption(TerminalOption::AddCR, false);
    t.setOption(TerminalOption::AddLF, true);
    b.send(QStringLiteral("*IDN?"));
    EXPECT_EQ(device->recorded().last(), QByteArray("*IDN?\n"));
    EXPECT_EQ(t.controls().received, "05: " + QString::fromLatin1(reply37) + kCrLf);
    EXPECT_EQ(t.controls().receivedCharacters, " 37 ");
    EXPECT_TRUE(t.controls().clearEnabled);

    // "ABC??" writes ABC and reads; "??" writes nothing and only reads. Newest on top.
    device->m_answer = "SECOND\n";
    b.send(QStringLiteral("ABC??"));
    EXPECT_EQ(device->recorded().last(), QByteArray("ABC\n"));
    const int written = int(device->recorded().size());
    device->m_answer = "THIRD\n";
    // This bypasses the terminal but is recorded like any other write, so it accounts for the one
    // extra entry in the count below.
    device->deliver("X?");   // a reply waiting to be read
    b.send(QStringLiteral("??"));
    EXPECT_EQ(device->recorded().size(), written + 1);   // only the delivery above
    EXPECT_TRUE(t.controls().received.startsWith("05: THIRD\r\n05: SECOND\r\n05: TEKTRONIX")) << t.controls().received.toStdString();

    // "HEAD 0" is written and nothing is read, even when capturing.
    SendtoFileOnce(t);
    b.send(QStringLiteral("HEAD 0"));
    EXPECT_EQ(device->recorded().last(), QByteArray("HEAD 0\n"));
    EXPECT_TRUE(b.view.dialogs.isEmpty());
    EXPECT_TRUE(t.controls().received.startsWith("05: THIRD"));
    EXPECT_FALSE(t.controls().sendToFileOnce);
    EXPECT_TRUE(b.sim.op().questions().isEmpty()) << b.sim.op().questions().value(0).text.toStdString();
}

TEST(TerminalSend, LongRepliesTakeSeveralLinesOfFifty)
{
    TerminalBench b({{12, std::make_shared<ReplyDevice>("x\n")}});
    Terminal &t = b.open();
    // PrintMessageList is called without a send before it, and it takes the address in front of
    // each line from here.
    b.sim.station().terminal.SelectedAddress = 12;
    QString reply;
    // The letters run in a cycle of 26, which does not divide 50, so a line cut at the wrong place
    // would not compare equal.
    for (int i = 0; i < 120; ++i)
        reply += QChar('A' + i % 26);
    PrintMessageList(t, reply);
    const QStringList lines = t.controls().received.split(kCrLf);
    // 120 characters make lines of 50, 50 and 20; the fourth piece is the empty text after the
    // last line end.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "12: " + reply.mid(0, 50));
    EXPECT_EQ(lines[1], "12: " + reply.mid(50, 50));
    EXPECT_EQ(lines[2], "12: " + reply.mid(100));
    EXPECT_EQ(lines[3], "");
    // Only the characters of the reply are counted, not the addresses and line ends added to it.
    EXPECT_EQ(t.controls().receivedCharacters, " 120 ");

    // Control bytes and a NUL stay in the box as they came.
    const QString binary = QStringLiteral("A") + QChar(0) + QStringLiteral("B\x01");
    PrintMessageList(t, binary);
    EXPECT_TRUE(t.controls().received.startsWith("12: " + binary + kCrLf));
}

TEST(TerminalSend, TheBoxHoldsAtMost32768Characters)
{
    TerminalBench b({{3, std::make_shared<ReplyDevice>("x\n")}});
    Terminal &t = b.open();
    ScriptedOperator &op = b.sim.op();
    // 32000 characters estimate 32000 + 6 x 641 > 32768: refused whatever the box holds.
    PrintMessageList(t, QString(32000, 'a'));
    ASSERT_EQ(op.questions().size(), 1);
    EXPECT_EQ(op.questions()[0].flags, 16);
    EXPECT_EQ(op.questions()[0].title, "Too large string - 30k list limit exceeded");
    EXPECT_TRUE(t.controls().received.isEmpty());

    // 28000 fits alone; the next 3000 need the box cleared: Cancel drops it, OK clears first.
    PrintMessageList(t, QString(28000, 'b'));
    const QString full = t.controls().received;
    EXPECT_EQ(op.questions().size(), 1);
    op.queueAnswer(MessageFlags::Cancel);
    PrintMessageList(t, QString(3000, 'c'));
    EXPECT_EQ(op.questions().last().flags, 49);
    EXPECT_EQ(t.controls().received, full);
    op.queueAnswer(MessageFlags::OK);
    PrintMessageList(t, QString(3000, 'c'));
    // Comparing with the new block alone shows that nothing of the earlier reply is left under it.
    EXPECT_EQ(t.controls().received, IncomingBlock(3, QString(3000, 'c')));
}

TEST(TerminalSend, IdAllAsksEveryDeviceFromTheLastSlot)
{
    auto scope = std::make_shared<ReplyDevice>("TEKTRONIX,TDS 420A,0,CF:91.1CT FV:v1.0e\n", true);
    auto silent = std::make_shared<ReplyDevice>("never");
    silent->faults().silentAfter = 0;
    TerminalBench b({{1, scope}, {8, std::make_shared<Sg5030Generator>()}, {22, silent}});
    Terminal &t = b.open();
    // The argument is a slot, not an address: slot 1 holds the device at address 8. IdAll goes
    // through all the devices and must end with this one selected again.
    t.AddressClick(1);
    const double start = b.sim.clock().now();
    IdAll(t);
    // New lines go on top, so working from the last slot to the first leaves the box in ascending
    // order of address.
    EXPECT_EQ(t.controls().received, "01: TEKTRONIX,TDS 420A,0,CF:91.1CT FV:v1.0e\r\n"
                                     "08: ID TEK/SG5030,V81.1,F1.1\r\n"
                                     "22: No response\r\n");
    // The scope and the silent device cost 300 ms per unanswered query.
    EXPECT_NEAR(b.sim.clock().now() - start, 0.9, 0.05);
    EXPECT_EQ(b.sim.station().terminal.SelectedAddress, 8);
    EXPECT_TRUE(t.controls().receivedCharacters.isEmpty());

    // Only "*IDN?": one attempt each.
    t.setOption(TerminalOption::ID, false);
    // Without this the lines of the first run would still be in the box, and the checks below
    // could match them.
    ClearIncoming(t);
    IdAll(t);
    EXPECT_TRUE(t.controls().received.startsWith("01: TEKTRONIX"));
    EXPECT_TRUE(t.controls().received.contains("08: No response"));
}

TEST(TerminalSend, ATypedQueryJoinsTheListOnceUnlessMultipleEntriesAreAllowed)
{
    // Without multiple entries the comparison ignores case: "NEW?" counts as already present once
    // "new?" is in the list. Caps is switched off so that the two spellings stay different.
    struct Case
    {
        bool allowMultiple;
        QStringList added;
    };
    for (const Case &c : {Case{false, {"new?"}}, Case{true, {"new?", "NEW?"}}}) {
        TerminalBench b({{3, std::make_shared<ReplyDevice>("R\n")}});
        Terminal &t = b.open();
        t.setOption(TerminalOption::Caps, false);
        t.setOption(TerminalOption::AllowMultiple, c.allowMultiple);
        const int before = int(t.controls().list.size());
        b.send(QStringLiteral("new?"));
        // The old size is also the index of the entry just appended, so the new command is both
        // added and selected.
        EXPECT_EQ(t.controls().listIndex, before);
        EXPECT_TRUE(t.controls().deleteEnabled);
        b.send(QStringLiteral("NEW?"));
        EXPECT_EQ(t.controls().list.mid(before), c.added);
        EXPECT_TRUE(b.sim.station().terminal.ListChanged);
        EXPECT_TRUE(t.controls().restoreEnabled);
    }
}

TEST(TerminalSend, HelpTwiceShowsTheTextOnceAndThenOnlyEmptiesTheBox)
{
    TerminalBench b({{3, std::make_shared<ReplyDevice>("R\n")}});
    Terminal &t = b.open();
    b.send(QStringLiteral("<Help>"));
    const QString shown = t.controls().received;
    EXPECT_TRUE(shown.startsWith("\r\n*** Baltrix Help ***\r\n\r\n*With this program"));
    EXPECT_TRUE(shown.endsWith("*** End Help *** Click Clear to continue ***\r\n\r\n"));
    EXPECT_FALSE(t.controls().helpEnabled);
    EXPECT_TRUE(t.controls().outgoingText.isEmpty());
    b.send(QStringLiteral("<Help>"));
    // The second "<Help>" must not put another copy on top, since the first has already turned
    // helpEnabled off.
    EXPECT_EQ(t.controls().received, shown);
    EXPECT_TRUE(t.controls().outgoingText.isEmpty());

    // "&Clear" removes it and gives the outgoing box back.
    ShowHelp(t);
    // While the help text is shown the outgoing box is locked, and ClearIncoming is what releases
    // it.
    EXPECT_FALSE(t.controls().sendListEnabled);
    ClearIncoming(t);
    EXPECT_TRUE(t.controls().received.isEmpty());
    EXPECT_TRUE(t.controls().helpEnabled);
    EXPECT_TRUE(t.controls().sendListEnabled);
    EXPECT_FALSE(t.controls().clearEnabled);
}
