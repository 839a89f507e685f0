/*
 * Runs the log commands of a simulated station, with scripted dialogs and a scripted operator in
 * place of a person, and checks the files, the display and the menu items they leave behind. A log
 * is a pair of files: the .log holds the header and the shown lines with runs of spaces packed,
 * the .tst holds nine verdicts. Creating writes both, printing adds lines to the open log, and
 * importing reads both back, unpacks the text to the display and goes on appending. Dialog entries
 * and answers are queued and used up in order, so they must be queued before the command that
 * asks, and a question that comes unexpectedly takes the answer meant for a later one.
 */
#include "core/PinnedCalendar.h"
#include "station/MainView.h"
#include "station/RecordingView.h"
#include "program/ScriptedForms.h"
#include "station/TestCatalogue.h"
#include "runner/TestFrame.h"
#include "report/LogFile.h"
#include "support/SimStation.h"
#include "station/LogState.h"
#include "station/ScopeState.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>

#include <sys/stat.h>

namespace {

using Item = MainView::Item;
using Status = std::array<int, TestState::kTestCount + 1>;

constexpr int kYes = 6;
constexpr int kNo = 7;

// U+00B5 is part of Latin-1, so it takes one byte in a log file and comes back as the same
// character.
const QString kMicro = QString(QChar(0xB5));

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QFile creates the file but not its folder, so a test must make the log folder first. The ASSERT
// leaves just this helper: the test is marked as failed but runs on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class LogCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        station().setView(&m_view);
        auto forms = std::make_unique<ScriptedForms>();
        // The station takes over the forms in the next line, so this plain pointer is taken first,
        // to queue entries later.
        m_forms = forms.get();
        station().setForms(std::move(forms));
        NameTests(station());
        station().scope.ScopeModel = QStringLiteral("TDS 420A");
        // Each test keeps its logs in a folder of its own.
        station().scope.LogFolder =
            QStringLiteral("LOG420A_") + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted earlier run may have left. Several tests count on the folder not
        // being there at the start.
        QDir(folder()).removeRecursively();
    }

    void TearDown() override
    {
        // The log is shut before its folder is removed. CloseLogFile would not do here, as it asks
        // the operator first.
        ShutLogFile(station());
        QDir(folder()).removeRecursively();
    }

    Station &station() { return m_sim.station(); }
    ScriptedOperator &op() { return m_sim.op(); }
    QString folder() { return LogFolderPath(m_sim.station()); }
    QString path(const QString &file) { return QDir(folder()).filePath(file); }
    // Entries 1 to 9 belong to the tests of the same number and are what the status file holds;
    // entry 0 is not written there. So a failed test 3 is entry 3 here and the third number in the
    // file.
    Status &status() { return station().tests.TestStatus; }

    void createLog(const QString &name, const QString &serial = QString(), const QString &logOperator = QString(),
                   const QString &comments = QString())
    {
        // The request starts with the serial and then the name, the other way round from this
        // helper's parameters. Swapping two of these strings would still compile.
        m_forms->queueLogFile({serial, name, logOperator, comments});
        CreateLogFile(station(), &PrintScreen);
    }

    void importLog(const QString &name)
    {
        m_forms->queueOpenLog(name);
        AppendLogFile(station());
    }

    // A log as an earlier run left it: the lines were shown, the verdicts saved, the log closed.
    QString writeEarlierLog(const QString &name, const QStringList &lines, const Status &verdicts)
    {
        createLog(name, QStringLiteral("b123"));
        for (const QString &line : lines)
            PrintScreen(station(), line);
        // Creating a log sets the verdicts to zero, so they can be filled in only after createLog,
        // and they reach the file with the rewrite that follows.
        status() = verdicts;
        RewriteStatusFile(station());
        // Taken while the text is still on the display; an import should bring back exactly this.
        const QString shown = m_view.displayText();
        op().queueAnswer(kYes);
        CloseLogFile(station());
        // Display, verdicts and question record are emptied as in a fresh run. What a test finds
        // there afterwards can then come only from the import.
        m_view.setDisplayText(QString());
        status() = Status{};
        op().clearRecord();
        return shown;
    }

    void expectLastQuestion(const QString &text, int flags, const QString &title)
    {
        // Keeps last() from being called on an empty list. Earlier questions are not looked at, so
        // a test that cares about their number has to check it itself.
        ASSERT_FALSE(op().questions().isEmpty());
        const ScriptedOperator::Question &q = op().questions().last();
        EXPECT_EQ(q.text, text);
        EXPECT_EQ(q.flags, flags);
        EXPECT_EQ(q.title, title);
    }

    // While a log is open, creating or importing another and clearing the tests are locked, and
    // closing is the command left open. The label shows the name without its extension.
    void expectLogOpen(const QString &name)
    {
        EXPECT_TRUE(station().log.LogActive);
        EXPECT_EQ(m_view.logFileLabel(), name);
        for (Item item : {Item::CreateLogFile, Item::AppendLogFile, Item::ClearTests, Item::ClearTests2})
            EXPECT_FALSE(m_view.itemEnabled(item)) << int(item);
        EXPECT_TRUE(m_view.itemEnabled(Item::CloseLogFile));
    }

    // The station holds a pointer to this view. Declared before m_sim, it is destroyed after it.
    RecordingView m_view;
    SimStation m_sim;
    // Owned by the station; valid as long as the station keeps these forms.
    ScriptedForms *m_forms = nullptr;
};

TEST_F(LogCommandsTest, NewLogHoldsThePackedHeaderAndNineClearVerdicts)
{
    m_view.appendDisplayLine(QStringLiteral("an earlier line"));
    // A verdict and a display line from before, so that the clearing of both can be seen. The
    // display line is also what brings up the first of the two questions.
    status()[5] = 1;
    createLog(QStringLiteral("B010100"), QStringLiteral("b010100"), QString(), QStringLiteral("Cal lab   PASS"));

    // No answer is queued, yet the log is created: the scripted operator consents when it has
    // nothing queued. Other tests rely on this for questions they do not care about.
    ASSERT_EQ(op().questions().size(), 2);
    EXPECT_EQ(op().questions()[0].title, QStringLiteral("Create Log File"));
    expectLastQuestion(QStringLiteral("The Log Folder ") + station().scope.LogFolder
                           + QStringLiteral(" doesn't exist.\nDo you want to create it ?"),
                       4 + 16, QStringLiteral("Folder Error"));

    const QStringList fileLines = QString::fromLatin1(readBytes(path("B010100.log"))).split(QStringLiteral("\r\n"));
    // Eight lines, each closed by CR LF, split into nine parts, the last one empty.
    ASSERT_EQ(fileLines.size(), 9);
    EXPECT_EQ(fileLines[0], QStringLiteral("Performance Verification of TDS 420A, S/N: B010100"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Date & Time: \\d{4}-\\d\\d-\\d\\d, \\d\\d:\\d\\d$"))
                    .match(fileLines[2])
                    .hasMatch())
        << fileLines[2].toStdString();
    EXPECT_EQ(fileLines[4], QStringLiteral("Operator: ") + QString(62, QLatin1Char('_')));
    // Three spaces are packed as code 1 and a count raised by 30: 30 + 3 = 33, which is "!". The
    // word PASS becomes the single code 15. The display, checked below, keeps the plain text.
    EXPECT_EQ(fileLines[6], QStringLiteral("Comments: Cal lab") + QChar(1) + QChar('!') + QChar(15));
    for (int i : {1, 3, 5, 7, 8})
        EXPECT_EQ(fileLines[i], QString()) << i;

    QStringList shown = fileLines.mid(0, 8);
    shown[6] = QStringLiteral("Comments: Cal lab   PASS");
    EXPECT_EQ(m_view.lines(), shown);
    EXPECT_EQ(status(), Status{});
    // Each verdict takes three characters, two for the number and a space, so nine make 27. A -1
    // fills both places and the length stays the same.
    EXPECT_EQ(readBytes(path("B010100.tst")), QByteArray(" 0  0  0  0  0  0  0  0  0 "));
    expectLogOpen(QStringLiteral("B010100"));

    // A failed test 3 rewrites the verdicts.
    status()[3] = -1;
    RewriteStatusFile(station());
    EXPECT_EQ(readBytes(path("B010100.tst")), QByteArray(" 0  0 -1  0  0  0  0  0  0 "));
}

TEST_F(LogCommandsTest, TheHeaderIsDatedByTheStationsCalendar)
{
    // The calendar has to be in place before the log is created, since the header is written then.
    // The 45 seconds are cut off, not rounded up to 08:08.
    station().setCalendar(std::make_unique<PinnedCalendar>(QDateTime(QDate(2027, 2, 3), QTime(8, 7, 45))));
    createLog(QStringLiteral("P020300"), QStringLiteral("p020300"));
    const QStringList fileLines = QString::fromLatin1(readBytes(path("P020300.log"))).split(QStringLiteral("\r\n"));
    ASSERT_GE(fileLines.size(), 3);
    EXPECT_EQ(fileLines[2], QStringLiteral("Date & Time: 2027-02-03, 08:07"));
}

TEST_F(LogCommandsTest, IdentifierNameAndEmptySerial)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // A leading plus makes the header say "ID" in place of "S/N" and is left out of the file name.
    // The identifier appears in capitals in the header, while the file keeps the case that was
    // typed.
    createLog(QStringLiteral("+bench7"), QStringLiteral("bench7"));
    EXPECT_TRUE(op().questions().isEmpty());
    EXPECT_EQ(readBytes(path("bench7.log")).left(50), QByteArray("Performance Verification of TDS 420A, ID: BENCH7\r\n"));
    ShutLogFile(station());

    createLog(QStringLiteral("noserial"));
    // 43 characters up to the blank after "S/N:", 29 underscores to be filled in by hand and CR LF
    // make 74.
    EXPECT_EQ(readBytes(path("noserial.log")).left(74),
              QByteArray("Performance Verification of TDS 420A, S/N: ") + QByteArray(29, '_') + "\r\n");
}

TEST_F(LogCommandsTest, CreationStopsWithoutTouchingAnyFile)
{
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        QString lastTitle;
    };
    // The order counts. The third case leaves its line on the display, and the question about a
    // filled display comes before the one about the folder. Placed after it, "folder not wanted"
    // would see its No taken by the display question and end with the wrong title.
    const Case cases[] = {
        {"no model known", [this] { station().scope.LogFolder.clear(); },
         QStringLiteral("Create Log File Error")},
        {"folder not wanted", [this] { op().queueAnswer(kNo); }, QStringLiteral("Folder Error")},
        {"display kept", [this] {
             m_view.appendDisplayLine(QStringLiteral("kept"));
             op().queueAnswer(kNo);
         }, QStringLiteral("Create Log File")},
        {"dialog cancelled", [this] {
             // With the folder in place, no folder question stands between the command and the
             // dialog.
             ASSERT_TRUE(QDir().mkpath(folder()));
             m_forms->queueLogFile({});
         }, QString()},
        {"illegal name from elsewhere", [this] {
             ASSERT_TRUE(QDir().mkpath(folder()));
             m_forms->queueLogFile({QString(), QStringLiteral("../escape"), QString(), QString()});
         }, QStringLiteral("Filename Error")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        op().clearRecord();
        const QString logFolder = station().scope.LogFolder;
        c.arrange();
        CreateLogFile(station(), &PrintScreen);
        // The first case empties the folder name. It must be back before the checks, because
        // folder() is worked out from it and they would otherwise look in another place.
        station().scope.LogFolder = logFolder;
        EXPECT_FALSE(station().log.LogActive);
        EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
        // Followed literally, the name would put the file one level above the log folder.
        EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath("../escape.log")));
        if (!c.lastTitle.isEmpty()) {
            ASSERT_FALSE(op().questions().isEmpty());
            EXPECT_EQ(op().questions().last().title, c.lastTitle);
        }
        // The next case has to start without a folder again, or the folder question would not
        // come.
        QDir(folder()).removeRecursively();
    }
    // The record is cleared at the start of a round, so this still sees the question of the last
    // case, the illegal name.
    expectLastQuestion(QStringLiteral("Logfile Name must be without extension."), 16, QStringLiteral("Filename Error"));
}

TEST_F(LogCommandsTest, ExistingLogIsOverwrittenOnlyOnConsent)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    writeBytes(path("L1.log"), "old\r\n");

    // The display is empty and the folder exists, so the overwrite question is the first to come
    // and gets this No.
    op().queueAnswer(kNo);
    createLog(QStringLiteral("L1"), QStringLiteral("s1"), QStringLiteral("me"), QStringLiteral("c"));
    // No asks for another name; the dialog cancelled then, the run goes on without a log.
    ASSERT_EQ(op().questions().size(), 2);
    EXPECT_EQ(op().questions().front().text, QStringLiteral("The Log File L1 already exists.\nDo you want to overwrite it ?"));
    EXPECT_EQ(op().questions().front().flags, 4 + 16);
    EXPECT_EQ(op().questions().front().title, QStringLiteral("File Error"));
    EXPECT_EQ(readBytes(path("L1.log")), QByteArray("old\r\n"));
    EXPECT_FALSE(station().log.LogActive);
    // The fields typed for the refused log must not linger in the station, where they would look
    // like those of an open log.
    EXPECT_TRUE(station().log.LogName.isEmpty() && station().log.LogSerial.isEmpty()
                && station().log.LogOperator.isEmpty() && station().log.LogComments.isEmpty());

    op().queueAnswer(kYes);
    createLog(QStringLiteral("L1"), QStringLiteral("s1"));
    EXPECT_TRUE(readBytes(path("L1.log")).startsWith("Performance Verification"));
    expectLogOpen(QStringLiteral("L1"));
}

TEST_F(LogCommandsTest, AnExistingLogKeptAsksAnotherNameKeepingWhatWasTyped)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    writeBytes(path("L1.log"), "old\r\n");
    // The name carries its plus sign. It has to come back with it in the second dialog, or the
    // header would change from "ID" to "S/N" unnoticed.
    const Forms::LogFileRequest typed{QStringLiteral("S1"), QStringLiteral("+L1"), QStringLiteral("Ann"), QStringLiteral("warm")};

    // No, then another name in the dialog that comes back with the fields as typed.
    op().queueAnswer(kNo);
    m_forms->queueLogFile(typed);
    m_forms->queueLogFile({typed.LogSerial, QStringLiteral("+L2"), typed.LogOperator, typed.LogComments});
    CreateLogFile(station(), &PrintScreen);
    // The forms record what each dialog was opened with: nothing the first time, the operator's
    // own entries the second time.
    ASSERT_EQ(m_forms->logFilesTyped().size(), 2);
    EXPECT_TRUE(m_forms->logFilesTyped()[0].LogName.isEmpty());
    const Forms::LogFileRequest &again = m_forms->logFilesTyped()[1];
    EXPECT_EQ(again.LogSerial, typed.LogSerial);
    EXPECT_EQ(again.LogName, typed.LogName);
    EXPECT_EQ(again.LogOperator, typed.LogOperator);
    EXPECT_EQ(again.LogComments, typed.LogComments);
    // Just the overwrite question: when another name follows the No, there is no message about a
    // missing log.
    EXPECT_EQ(op().questions().size(), 1);
    expectLogOpen(QStringLiteral("L2"));
    EXPECT_EQ(station().log.LogOperator, QStringLiteral("Ann"));
    EXPECT_EQ(readBytes(path("L1.log")), QByteArray("old\r\n"));
    const QByteArray header = readBytes(path("L2.log"));
    EXPECT_TRUE(header.contains("Ann") && header.contains("warm") && header.contains("ID: S1")) << header.constData();
    ShutLogFile(station());

    // No, then Cancel: no log, said once.
    m_view.setDisplayText(QString());
    op().clearRecord();
    op().queueAnswer(kNo);
    m_forms->queueLogFile(typed);
    CreateLogFile(station(), &PrintScreen);
    EXPECT_FALSE(station().log.LogActive);
    ASSERT_EQ(op().questions().size(), 2);
    expectLastQuestion(QStringLiteral("No log file was created: the run goes on without a log."), 64,
                       QStringLiteral("Log File"));
}

TEST_F(LogCommandsTest, ClosingAsksAndLeavesDisplayAndVerdicts)
{
    createLog(QStringLiteral("C1"));
    status()[1] = 1;
    const QString shown = m_view.displayText();

    // After a No everything must be as before, menu items included, so the same check as for a new
    // log is used.
    op().queueAnswer(kNo);
    CloseLogFile(station());
    expectLastQuestion(QStringLiteral("Do you really want to close logfile: C1"), 4 + 32, QStringLiteral("Close Log File"));
    expectLogOpen(QStringLiteral("C1"));

    op().queueAnswer(kYes);
    CloseLogFile(station());
    EXPECT_FALSE(station().log.LogActive);
    EXPECT_EQ(m_view.logFileLabel(), QStringLiteral("N/A"));
    for (Item item : {Item::CreateLogFile, Item::AppendLogFile, Item::ClearTests, Item::ClearTests2})
        EXPECT_TRUE(m_view.itemEnabled(item));
    EXPECT_FALSE(m_view.itemEnabled(Item::CloseLogFile));
    EXPECT_EQ(m_view.displayText(), shown);
    EXPECT_EQ(status()[1], 1);

    const QByteArray closed = readBytes(path("C1.log"));
    // Writing a line with no log open must leave the closed file as it was.
    WriteLogLine(station(), QStringLiteral("after closing"));
    EXPECT_EQ(readBytes(path("C1.log")), closed);
}

TEST_F(LogCommandsTest, ImportShowsTheLogAsItWasShownAndAppendsAfterIt)
{
    const QStringList lines = {
        "",
        "DC Voltage Measurement - Test ACQ / 2 of 4",
        "CH  VERTICAL SCALE      MEASURED      LIMIT         PASS/FAIL",
        "",
        "CH1      10 mV     10.02 mV    9.8 mV - 10.2 mV   PASS",
        "CH2   200 " + kMicro + "V  3 div  250 MHz  >PASS   FAIL",
        QString(300, QLatin1Char(' ')) + "AIL" + QString(40, QLatin1Char(' ')) + "AIL",
        "",
        "TEST SEQUENCE TERMINATED BY OPERATOR.",
    };
    const QString shown = writeEarlierLog(QStringLiteral("R1"), lines, Status{0, 1, -1, 0, 1, 0, 0, 1, -1, 0});
    // Makes the display differ from the log, so the import has to replace the text and not add to
    // it.
    m_view.appendDisplayLine(QStringLiteral("something else"));

    importLog(QStringLiteral("R1"));
    EXPECT_EQ(op().questions().size(), 1);   // only the clear-screen question
    EXPECT_EQ(m_view.displayText(), shown);
    EXPECT_EQ(status(), (Status{0, 1, -1, 0, 1, 0, 0, 1, -1, 0}));
    EXPECT_TRUE(m_view.statusLines()[1].endsWith(QStringLiteral(" - FAIL")));
    EXPECT_EQ(m_view.countText(1), QStringLiteral("2"));
    EXPECT_TRUE(m_view.itemEnabled(Item::PrintStart));
    expectLogOpen(QStringLiteral("R1"));
    EXPECT_FALSE(station().tests.TestAborted);

    PrintScreen(station(), QStringLiteral("next   line"));
    // The appended line is packed like the others: three spaces become code 1 and "!", as 30 + 3 =
    // 33.
    EXPECT_TRUE(readBytes(path("R1.log")).endsWith(QByteArray("next\x01!line\r\n")));
    ShutLogFile(station());
    m_view.setDisplayText(QString());
    importLog(QStringLiteral("R1"));
    // The last line end in the file is not shown as an empty line, so the new line follows the old
    // text after a single CR LF.
    EXPECT_EQ(m_view.displayText(), shown + QStringLiteral("\r\nnext   line"));
}

TEST_F(LogCommandsTest, DeletedStatusFileAsksWhetherToGoOn)
{
    for (int answer : {kYes, kNo}) {
        SCOPED_TRACE(answer);
        const QString shown = writeEarlierLog(QStringLiteral("T1"), {QStringLiteral("a   PASS")}, Status{0, 1, 1});
        ASSERT_TRUE(QFile::remove(path("T1.tst")));
        // A stale failure in memory. With the file gone it must be cleared whichever answer is
        // given, so that it is not taken for a verdict of this log.
        status()[2] = -1;

        // Queued after writeEarlierLog, which uses up an answer of its own. That helper also
        // empties the display, so the question about the status file is the first to come.
        op().queueAnswer(answer);
        importLog(QStringLiteral("T1"));
        expectLastQuestion(QStringLiteral("The file T1.tst which contains the PASS/FAIL data is missing or corrupt\n\n"
                                          "Do you wish keep the Test data anyway and append to T1.log?"),
                           4, QStringLiteral("File Error"));
        EXPECT_EQ(status(), Status{});
        if (answer == kYes) {
            EXPECT_EQ(m_view.displayText(), shown);
            // All nine tests count as not run. The log is open nevertheless, and the next rewrite
            // creates the status file anew, with test 4 as its fourth number.
            EXPECT_EQ(m_view.countText(2), QStringLiteral("9"));
            expectLogOpen(QStringLiteral("T1"));
            status()[4] = 1;
            RewriteStatusFile(station());
            EXPECT_EQ(readBytes(path("T1.tst")), QByteArray(" 0  0  0  1  0  0  0  0  0 "));
        } else {
            EXPECT_TRUE(m_view.displayIsEmpty());
            EXPECT_EQ(m_view.logFileLabel(), QStringLiteral("N/A"));
            EXPECT_FALSE(station().log.LogActive);
        }
        ShutLogFile(station());
        op().clearRecord();
    }
}

TEST_F(LogCommandsTest, CancelledSelectionChangesNothing)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    m_view.appendDisplayLine(QStringLiteral("shown"));
    m_view.setLogFileLabel(QStringLiteral("N/A"));
    status()[6] = 1;
    // An empty name stands for a cancelled dialog.
    m_forms->queueOpenLog(QString());

    AppendLogFile(station());
    EXPECT_EQ(m_view.lines(), QStringList{QStringLiteral("shown")});
    EXPECT_EQ(status()[6], 1);
    EXPECT_EQ(m_view.logFileLabel(), QStringLiteral("N/A"));
    EXPECT_TRUE(m_view.itemEnabled(Item::AppendLogFile));
    EXPECT_TRUE(m_view.itemEnabled(Item::CreateLogFile));
    EXPECT_FALSE(station().log.LogActive);
    // A cancelled import leaves this flag set, while a successful one leaves it cleared.
    EXPECT_TRUE(station().tests.TestAborted);
}

TEST_F(LogCommandsTest, MissingFolderDisablesImport)
{
    // SetUp removed the folder and nothing has created it since, so the import stops there and its
    // menu item is switched off.
    importLog(QStringLiteral("any"));
    expectLastQuestion(QDir::toNativeSeparators(folder()) + QStringLiteral(" Doesn't exist."), 1,
                       QStringLiteral("Folder Error"));
    EXPECT_FALSE(m_view.itemEnabled(Item::AppendLogFile));
    EXPECT_FALSE(station().log.LogActive);
}

TEST_F(LogCommandsTest, UnreadableLogLeavesDisplayAndLabel)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(QDir().mkpath(path("folder.log")));
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so an import that simply opened the file would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("pipe.log")).constData(), 0600), 0);
    {
        QFile huge(path("huge.log"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // resize sets the length without writing 33 MiB of data. A log of 30 MiB is accepted by
        // another test, so the size limit lies between the two.
        ASSERT_TRUE(huge.resize(33 * 1024 * 1024));
    }
    // The last name leaves the folder and comes back into it, to a file that does not exist. It
    // must be reported like the others, with the name as given.
    const QStringList names = {"missing", "folder", "pipe", "huge", "../LOG420A_UnreadableLogLeavesDisplayAndLabel/missing"};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        m_view.setDisplayText(QStringLiteral("before"));
        m_view.setLogFileLabel(QStringLiteral("N/A"));
        importLog(name);
        expectLastQuestion(QStringLiteral("The file ") + name + QStringLiteral(".log is missing or corrupt"), 1,
                           QStringLiteral("File Error"));
        EXPECT_EQ(m_view.displayText(), QStringLiteral("before"));
        EXPECT_EQ(m_view.logFileLabel(), QStringLiteral("N/A"));
        EXPECT_FALSE(station().log.LogActive);
    }
}

TEST_F(LogCommandsTest, ForeignLogContentIsImportedAsText)
{
    QByteArray everyByte;
    // CR and LF are left out because they would split the line; the other 254 values stay together
    // in one.
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            everyByte += char(b);
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString shown;
    };
    // CR, LF and CR LF each end one line and are all shown as CR LF; the empty line between "c"
    // and "d" is kept. A code 1 at the very end has no count after it and stays as it is.
    const Case cases[] = {
        {"empty", "", ""},
        {"lone line ends", "a\rb\nc\r\n\r\nd", "a\r\nb\r\nc\r\n\r\nd"},
        {"codes that pack nothing", "x\x11\x1f\x09y\r\n", "x\x11\x1f\ty"},
        {"broken space run", "end\x01", "end\x01"},
        {"every byte", everyByte, UnpackLine(QString::fromLatin1(everyByte))},
        {"very long line", QByteArray(2 * 1024 * 1024, 'x'), QString(2 * 1024 * 1024, QLatin1Char('x'))},
    };
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Nine valid verdicts keep the question about the status file away, so the cases differ only
    // in the log's content.
    writeBytes(path("V.tst"), " 1  1  1  1  1  1  1  1  1 ");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path("V.log"), c.bytes);
        importLog(QStringLiteral("V"));
        EXPECT_EQ(m_view.displayText(), c.shown);
        expectLogOpen(QStringLiteral("V"));
        // What is appended starts a line of its own.
        WriteLogLine(station(), QStringLiteral("added"));
        ShutLogFile(station());
        const QByteArray after = readBytes(path("V.log"));
        EXPECT_TRUE(after.endsWith("\nadded\r\n") || after == "added\r\n" || after.endsWith("\radded\r\n"));
    }
}

TEST_F(LogCommandsTest, PackedSpacesExpandOnlyWithinABound)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    writeBytes(path("R.tst"), " 0  0  0  0  0  0  0  0  0 ");
    // Two bytes stand for 225 spaces.
    const QByteArray longestRun = QByteArray("\x01") + char(225 + 30);

    writeBytes(path("R.log"), longestRun.repeated(40) + "end\r\n");
    importLog(QStringLiteral("R"));
    // 40 codes of 225 give 9000 spaces from just 80 bytes, well within the bound.
    EXPECT_EQ(m_view.displayText(), QString(40 * 225, QLatin1Char(' ')) + QStringLiteral("end"));
    expectLogOpen(QStringLiteral("R"));
    ShutLogFile(station());

    // 1.2 MB that would expand to 135 million characters, twice the bound: refused as corrupt, nothing changed.
    writeBytes(path("R.log"), (longestRun.repeated(1000) + "\r\n").repeated(600));
    m_view.setDisplayText(QStringLiteral("before"));
    m_view.setLogFileLabel(QStringLiteral("N/A"));
    importLog(QStringLiteral("R"));
    expectLastQuestion(QStringLiteral("The file R.log is missing or corrupt"), 1, QStringLiteral("File Error"));
    EXPECT_EQ(m_view.displayText(), QStringLiteral("before"));
    EXPECT_EQ(m_view.logFileLabel(), QStringLiteral("N/A"));
    EXPECT_FALSE(station().log.LogActive);
}

TEST_F(LogCommandsTest, ALogOfThirtyMegabytesImportsWhole)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    writeBytes(path("B.tst"), " 1  1  1  1  1  1  1  1  1 ");
    // A row as the display shows it: its columns apart by runs of spaces, which the log packs.
    const QString row = QStringLiteral("  CH 1        5 mV/div       -0.450 V     -0.461 V     -0.439 V          PASS");
    const QByteArray packed = PackLine(row).toLatin1() + "\r\n";
    // Whole division gives whole rows, so the file is 30 MiB or slightly less and does not end in
    // the middle of a row.
    const qsizetype lines = 30 * 1024 * 1024 / packed.size();
    writeBytes(path("B.log"), packed.repeated(lines));
    importLog(QStringLiteral("B"));
    expectLogOpen(QStringLiteral("B"));
    const QString shown = m_view.displayText();
    // Each row is shown with its CR LF except the last, whose line end is not shown: hence the 2
    // taken off at the end.
    EXPECT_EQ(shown.size(), lines * (row.size() + 2) - 2);
    EXPECT_TRUE(shown.startsWith(row + QStringLiteral("\r\n")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\r\n") + row));
    ShutLogFile(station());
}

TEST_F(LogCommandsTest, DamagedStatusFileAsksTheQuestion)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // "No verdict" has nine numbers, but 5 is none of -1, 0 and 1. "Huge" starts with nine valid
    // verdicts and is refused all the same for its 8027 bytes. "Binary" begins with a zero byte,
    // so its length, 4 + 9 x 2 = 22, is given; without it the text would end before its first
    // byte.
    const Case cases[] = {
        {"empty", ""},
        {"short", " 1  1  1 "},
        {"no verdict", " 1  5  1  1  1  1  1  1 -1 "},
        {"not numbers", "PASS PASS PASS PASS PASS PASS PASS PASS PASS"},
        {"binary", QByteArray("\x00\x01\xfe\xff 1 1 1 1 1 1 1 1 1", 22)},
        {"huge", QByteArray(" 1  1  1  1  1  1  1  1  1 ") + QByteArray(8000, ' ')},
    };
    ASSERT_TRUE(QDir().mkpath(folder()));
    writeBytes(path("D.log"), "line\r\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path("D.tst"), c.bytes);
        // From the second round on the display is filled and a question about clearing it may come
        // first, so the check looks at the last question of this round.
        op().clearRecord();
        importLog(QStringLiteral("D"));
        expectLastQuestion(QStringLiteral("The file D.tst which contains the PASS/FAIL data is missing or corrupt\n\n"
                                          "Do you wish keep the Test data anyway and append to D.log?"),
                           4, QStringLiteral("File Error"));
        EXPECT_EQ(status(), Status{});
        ShutLogFile(station());
    }

    // The first nine numbers are the verdicts: a tenth is ignored, "1.0" reads as 1.
    writeBytes(path("D.tst"), "1.0,1,1\r\n1 1 -1\n0 0 1 1\r\n");
    // With an empty display there is nothing to ask about, so no question at all may come up.
    m_view.setDisplayText(QString());
    op().clearRecord();
    importLog(QStringLiteral("D"));
    EXPECT_TRUE(op().questions().isEmpty());
    EXPECT_EQ(status(), (Status{0, 1, 1, 1, 1, 1, -1, 0, 0, 1}));
    expectLogOpen(QStringLiteral("D"));
    ShutLogFile(station());
}

TEST_F(LogCommandsTest, FailedWriteIsReportedOnce)
{
    createLog(QStringLiteral("W1"));
    // This Linux device can be opened for writing, but data written to it fails as on a full disk.
    // Putting it in place of the open file leaves the log's name as it was, so the message still
    // speaks of W1.log.
    auto full = std::make_unique<QFile>(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full->open(QIODevice::WriteOnly));
    station().log.file = std::move(full);
    op().clearRecord();

    WriteLogLine(station(), QStringLiteral("lost"));
    // The second line fails as well but must not ask again, or a full disk would stop the operator
    // at each line of a run.
    WriteLogLine(station(), QStringLiteral("lost too"));
    ASSERT_EQ(op().questions().size(), 1);
    expectLastQuestion(QStringLiteral("The file W1.log could not be written."), 16, QStringLiteral("File Error"));
}

} // namespace
