// The outgoing list, its files, its commands and the close question.
#include "TerminalBench.h"

#include "core/MessageFlags.h"
#include "terminal/MessageLists.h"
#include "terminal/OutgoingEditing.h"
#include "terminal/OutgoingText.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Drives the terminal's outgoing list against a TerminalBench and checks the three places where a
// change shows: the controls, the questions put to the scripted operator, and the bytes on disk.
// The tests share no bench, and each bench has one device at address 3. File names and answers are
// queued before the call that uses them, because dialogs and questions are answered from those
// queues. Entry 0 is "<Help>", so list indexes run one ahead of the lines in a file. ListChanged
// in the station and restoreEnabled in the controls tell whether the list differs from the
// start-up file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// ASSERT_TRUE returns from this helper only, so a failed open marks the test as failed but the
// caller runs on. The file is opened without the Text flag, so "\r\n" reaches the disk unchanged,
// and it is closed when the QFile goes out of scope, before the caller reads it back.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

std::shared_ptr<SimDevice> device()
{
    return std::make_shared<ReplyDevice>("R\n");
}

} // namespace

TEST(MessageLists, AFirstRunWritesTheDefaultList)
{
    TerminalBench b({{3, device()}});
    Terminal &t = b.open();
    const QString startUp = TerminalBench::folder() + QStringLiteral("/StartUp.gmg");
    EXPECT_EQ(b.sim.station().terminal.StartUpFile, startUp);
    // Five lines on disk become six entries in the box, because "<Help>" is put in front when the
    // list is loaded. The last line has its line end as well.
    EXPECT_EQ(readAll(startUp), QByteArray("ID?\r\n*IDN?\r\nINIT\r\nFAC\r\nSET?\r\n"));
    EXPECT_EQ(t.controls().list, (QStringList{"<Help>", "ID?", "*IDN?", "INIT", "FAC", "SET?"}));
    EXPECT_EQ(t.controls().outGoingFile, startUp);
    EXPECT_FALSE(t.controls().restoreEnabled);
}

TEST(MessageLists, EntriesAreTrimmedAndHelpIsNeverWritten)
{
    TerminalBench b({{3, device()}});
    Terminal &t = b.open();
    const QString path = TerminalBench::folder() + QStringLiteral("/Rst.gmg");
    writeFile(path, "  *RST  \r\n\r\n<Help>\r\n");
    ASSERT_TRUE(ReadMessageList(t, path));
    // Spaces around an entry go, but an empty line stays as an empty entry. A "<Help>" found in
    // the file is read like any other line, so the list now holds it twice.
    EXPECT_EQ(t.controls().list, (QStringList{"<Help>", "*RST", "", "<Help>"}));
    const QString copy = TerminalBench::folder() + QStringLiteral("/Copy.gmg");
    ASSERT_TRUE(WriteMessageList(t, copy));
    // Four entries give two lines: both "<Help>" entries are skipped, not just the one at index 0,
    // while the empty entry is written as a bare line end.
    EXPECT_EQ(readAll(copy), QByteArray("*RST\r\n\r\n"));

    // A last line without its line end counts; an empty file is "<Help>" alone.
    writeFile(path, "A\r\nB");
    ASSERT_TRUE(ReadMessageList(t, path));
    EXPECT_EQ(t.controls().list, (QStringList{"<Help>", "A", "B"}));
    writeFile(path, "");
    ASSERT_TRUE(ReadMessageList(t, path));
    EXPECT_EQ(t.controls().list, QStringList{"<Help>"});
}

TEST(MessageLists, AnUnreadableListIsNamedAndTheStartUpFileIsLeftAlone)
{
    TerminalBench b({{3, device()}});
    Terminal &t = b.open();
    const QByteArray startUp = readAll(b.sim.station().terminal.StartUpFile);
    // The file dialog takes its answer from this queue, so the missing path must be pushed before
    // the import is called.
    b.view.files.push_back(TerminalBench::folder() + QStringLiteral("/missing.gmg"));
    ImportAlternateMessageList(t);
    ASSERT_EQ(b.sim.op().questions().size(), 1);
    EXPECT_EQ(b.sim.op().questions()[0].text, "Can't read the file " + TerminalBench::folder() + "/missing.gmg.");
    // The failed read leaves the old list in place: "<Help>" and the five default entries.
    EXPECT_EQ(t.controls().list.size(), 6);
    EXPECT_FALSE(b.sim.station().terminal.ListChanged);
    EXPECT_EQ(readAll(b.sim.station().terminal.StartUpFile), startUp);
}

TEST(MessageLists, DeletingSelectsTheNeighbourTheRulesName)
{
    // After a deletion the same index stays selected if a later entry moved up into it; otherwise
    // the selection goes to the entry before. Index 0 is "<Help>", which cannot be deleted, so
    // landing there turns the delete button off.
    struct Case
    {
        QStringList entries;
        int deleted;
        int selected;
        bool deleteEnabled;
    };
    const Case cases[] = {
        {{"A", "B"}, 1, 1, true},   // B moved up into entry 1
        {{"A", "B"}, 2, 1, true},
        {{"A"}, 1, 0, false},       // only "<Help>" is left
    };
    for (const Case &c : cases) {
        TerminalBench b({{3, device()}});
        Terminal &t = b.open();
        t.controls().list = QStringList{"<Help>"} + c.entries;
        selectEntry(t, c.deleted);
        b.sim.op().queueAnswer(MessageFlags::Yes);
        DeleteOutgoingMessageEntry(t);
        EXPECT_EQ(b.sim.op().questions().last().flags, 4);
        EXPECT_EQ(t.controls().listIndex, c.selected) << c.deleted;
        // The list started with one entry more than c.entries because of "<Help>"; one deletion
        // brings the two sizes level.
        EXPECT_EQ(t.controls().list.size(), c.entries.size());
        EXPECT_EQ(t.controls().deleteEnabled, c.deleteEnabled);
        EXPECT_TRUE(b.sim.station().terminal.ListChanged);
    }
    // "X" with a typed text only empties it.
    TerminalBench b({{3, device()}});
    Terminal &t = b.open();
    // A text that matches no entry leaves nothing to delete, so no question is asked and the six
    // entries stay.
    OutgoingTextEdited(t, QStringLiteral("NOT IN LIST"));
    DeleteOutgoingMessageEntry(t);
    EXPECT_TRUE(t.controls().outgoingText.isEmpty());
    EXPECT_TRUE(b.sim.op().questions().isEmpty());
    EXPECT_EQ(t.controls().list.size(), 6);
}

TEST(MessageLists, MatchingCommandsCompleteWhatIsTyped)
{
    TerminalBench b({{3, device()}});
    Terminal &t = b.open();
    t.setOption(TerminalOption::FindMatching, true);
    t.controls().list = QStringList{"<Help>", "*IDN?", "*RST"};
    OutgoingTextEdited(t, QStringLiteral("*"));
    OutgoingKeyUp(t, 0);
    // Both commands begin with "*"; the first one in list order wins.
    EXPECT_EQ(t.controls().listIndex, 1);
    OutgoingTextEdited(t, QStringLiteral("*R"));
    OutgoingKeyUp(t, 'R');
    EXPECT_EQ(t.controls().listIndex, 2);
    EXPECT_EQ(t.controls().outgoingText, "*RST");
    // Two characters were typed and "*RST" has four, so the selection starts at 2 and covers "ST".
    // The next key typed then replaces the completed part and not what the user wrote.
    EXPECT_EQ(t.controls().selectionStart, 2);
    EXPECT_EQ(t.controls().selectionLength, 2);
    // Navigation keys never complete; Down on "<Help>" goes to entry 1.
    OutgoingTextEdited(t, QStringLiteral("*I"));
    OutgoingKeyUp(t, 37);
    // "*I" would match "*IDN?" at index 1; -1 shows that the key alone prevented the completion.
    EXPECT_EQ(t.controls().listIndex, -1);
    selectEntry(t, 0);
    OutgoingKeyUp(t, 40);
    EXPECT_EQ(t.controls().listIndex, 1);
    // CAPS converts what is typed.
    EXPECT_EQ(OutgoingKeyPress(t, QLatin1Char('a')), QLatin1Char('A'));
    t.setOption(TerminalOption::Caps, false);
    EXPECT_EQ(OutgoingKeyPress(t, QLatin1Char('a')), QLatin1Char('a'));
}

TEST(MessageLists, TheCloseQuestionsThreeAnswers)
{
    struct Case
    {
        int answer;
        bool closes;
        bool saved;
    };
    for (const Case &c : {Case{MessageFlags::Yes, true, true}, Case{MessageFlags::No, true, false},
                          Case{MessageFlags::Cancel, false, false}}) {
        TerminalBench b({{3, device()}});
        Terminal &t = b.open();
        // An alternate list counts as a change of the start-up list.
        const QString alternate = TerminalBench::folder() + QStringLiteral("/Alt.gmg");
        writeFile(alternate, "ALT?\r\n");
        b.view.files.push_back(alternate);
        ImportAlternateMessageList(t);
        EXPECT_TRUE(t.controls().restoreEnabled);
        b.sim.op().queueAnswer(c.answer);
        EXPECT_EQ(TerminalQueryClose(t), c.closes);
        EXPECT_EQ(b.sim.op().questions().last().flags, 35);
        // After No the start-up file still holds the default list, so the comparison must come out
        // false there as well as after Cancel.
        EXPECT_EQ(readAll(b.sim.station().terminal.StartUpFile) == "ALT?\r\n", c.saved);
        // A second attempt does not ask again.
        const auto asked = b.sim.op().questions().size();
        // This holds after Cancel too: the first attempt is refused, the second closes without a
        // question.
        EXPECT_TRUE(TerminalQueryClose(t));
        EXPECT_EQ(b.sim.op().questions().size(), asked);
    }
}

TEST(MessageLists, AStartUpFileThatCannotBeWrittenKeepsTheChange)
{
    TerminalBench b({{3, device()}});
    Terminal &t = b.open();
    // Sending a command that is not in the list adds it, which gives SaveMessageList a change to
    // save.
    b.send(QStringLiteral("KEEP?"));
    // A folder where the file was: nothing, not even root, can write the file.
    const QString startUp = b.sim.station().terminal.StartUpFile;
    QFile::remove(startUp);
    QDir().mkpath(startUp);
    ScriptedOperator &op = b.sim.op();
    SaveMessageList(t);
    EXPECT_EQ(op.questions().last().title, "File Write error");
    EXPECT_EQ(op.questions().last().text, "Can't write to the file " + startUp + ". It is probably write protected.");
    EXPECT_TRUE(b.sim.station().terminal.ListChanged);
    EXPECT_TRUE(t.controls().restoreEnabled);

    // Yes in the close question cannot save either: the window stays and asks again next time.
    op.queueAnswers({MessageFlags::Yes});
    // A Yes counts only if the write succeeds. ListChanged stays set after the failure, which is
    // why the next attempt asks again and needs an answer of its own.
    EXPECT_FALSE(TerminalQueryClose(t));
    EXPECT_TRUE(b.sim.station().terminal.ListChanged);
    op.queueAnswers({MessageFlags::No});
    EXPECT_TRUE(TerminalQueryClose(t));
    QDir(startUp).removeRecursively();
}

TEST(MessageLists, SortClearAndRestore)
{
    TerminalBench b({{3, device()}});
    Terminal &t = b.open();
    SortMessageList(t);
    // "<Help>" is pinned to index 0 and takes no part in the sorting: by character code "*" (42)
    // comes before "<" (60), so a plain sort would put "*IDN?" first.
    EXPECT_EQ(t.controls().list, (QStringList{"<Help>", "*IDN?", "FAC", "ID?", "INIT", "SET?"}));
    EXPECT_TRUE(b.sim.station().terminal.ListChanged);
    EXPECT_TRUE(t.controls().restoreEnabled);
    ClrMessageList(t);
    EXPECT_EQ(t.controls().list, QStringList{"<Help>"});
    // Sorting and clearing changed only the list in memory, so restoring brings back all six
    // entries and resets both change marks.
    RestoreMessageList(t);
    EXPECT_EQ(t.controls().list.size(), 6);
    EXPECT_FALSE(b.sim.station().terminal.ListChanged);
    EXPECT_FALSE(t.controls().restoreEnabled);
}
