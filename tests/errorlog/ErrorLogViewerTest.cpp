/*
 * Checks how the viewer reads, shows, clears and saves the error log of an oscilloscope. Two kinds
 * of bench are used: ReplyBench answers with scripted raw replies, which allows malformed, endless
 * and missing answers, while benchWithLog runs the fuller simulated scope with a real list of
 * entries. In both, Activate starts the reading, and the list, label, caption and the messages the
 * device received are then compared. Dialog answers and file names are queued before the call that
 * asks for them, and recorded questions are cleared where earlier ones would disturb a count.
 */
#include "errorlog/ErrorLogViewer.h"
#include "core/MessageFlags.h"
#include "core/Settings.h"
#include "sim/SimDevice.h"
#include "sim/TdsScope.h"
#include "support/SimStation.h"
#include "ErrorLogBench.h"
#include "station/BusState.h"
#include "station/ScopeState.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <deque>

namespace {

using Answers = std::initializer_list<int>;

// An instrument that answers "ERRLOG?" with one reply and each "ERRLOG:NEXT?" with the next of a
// list (and then keeps repeating the last one, as a bus fault might); it records every message.
class ErrorLogReplies : public SimDevice
{
public:
    ErrorLogReplies(QByteArray first, std::deque<QByteArray> next)
        : m_first(std::move(first))
        , m_next(std::move(next))
    {
    }

    // Kept in order of arrival, so tests can check both the sequence and the number of messages.
    QList<QByteArray> received;
    int nextQueries() const { return static_cast<int>(received.count("ERRLOG:NEXT?")); }

protected:
    // Anything other than the two queries is recorded without a reply. With an empty m_next,
    // "ERRLOG:NEXT?" stays unanswered too.
    void receive(const QByteArray &message) override
    {
        received.append(message);
        if (message == "ERRLOG?") {
            reply(m_first + '\n');
        } else if (message == "ERRLOG:NEXT?" && !m_next.empty()) {
            reply(m_next.front() + '\n');
            // The last reply stays in the queue. With c, d and an empty pair, the third query and
            // each later one get the empty pair.
            if (m_next.size() > 1)
                m_next.pop_front();
        }
    }

private:
    QByteArray m_first;
    std::deque<QByteArray> m_next;
};

// A station whose oscilloscope is the device above, at address 4, found in listener slot 2.
struct ReplyBench
{
    // Element 0 of both listener tables is the number of slots, here 2, and the slots start at
    // index 1. Slot 2 pairs address 4 with the scope's device handle, and ConnectionText finds the
    // address through that pairing. The device has to be attached before openDevice(4) asks for
    // it.
    ReplyBench(QByteArray first, std::deque<QByteArray> next)
        : device(std::make_shared<ErrorLogReplies>(std::move(first), std::move(next)))
    {
        sim.bus().attach(4, device);
        Station &station = sim.station();
        station.scope.ScopeDevice = static_cast<int16_t>(sim.openDevice(4));
        station.scope.ScopeModel = QStringLiteral("TDS 460A");
        station.bus.ListenerList = {2, 1, 4};
        station.bus.ListenerDevices = {2, 0, station.scope.ScopeDevice};
    }

    SimStation sim;
    std::shared_ptr<ErrorLogReplies> device;
};

// Entry 6 reads "106 Fault at 00:06". The width of 2 is a minimum, so entry 1000 ends in
// "00:1000". The numbers start at 101, so no entry begins with 0, which the viewer would take for
// the end of the list.
QStringList entriesNumbered(int n)
{
    QStringList entries;
    for (int i = 1; i <= n; ++i)
        entries.append(QStringLiteral("%1 Fault at 00:%2").arg(100 + i).arg(i, 2, 10, QLatin1Char('0')));
    return entries;
}

} // namespace

TEST(ErrorLogViewer, StopRulesOfTheReading)
{
    // The raw strings keep the quotation marks that are part of a reply. In the second case the
    // first reply gives two entries, then three further queries bring c, d and the empty pair:
    // four entries listed and nextQueries 3. Where the end marker is already in the first reply,
    // nextQueries is 0.
    const struct
    {
        const char *name;
        QByteArray first;
        std::deque<QByteArray> next;
        QStringList list;
        int nextQueries;
    } cases[] = {
        // An end marker in the first reply ends the reading: nothing after it is asked for or listed.
        {"three entries then an empty pair", R"("a 1","b 2","c 3","")", {R"("d 4")"}, {"a 1", "b 2", "c 3"}, 0},
        {"entries go on one by one", R"("a 1","b 2")", {R"("c 3")", R"("d 4")", R"("")"}, {"a 1", "b 2", "c 3", "d 4"}, 3},
        {"an entry beginning with 0 ends the list", R"("a 1","0 none","b 2")", {R"("c 3")"}, {"a 1"}, 0},
        {"an entry 0 ends the first reply", R"("a 1","0")", {R"("c 3")"}, {"a 1"}, 0},
        {"an entry 0 ends the one-by-one reading", R"("a 1")", {R"("0")", R"("c 3")"}, {"a 1"}, 1},
        {"entries after an empty pair are not listed", R"("a 1")", {R"("","c 3")", R"("d 4")"}, {"a 1"}, 1},
        {"no further quoted entry", R"("a 1")", {"ERRLOG:NEXT none"}, {"a 1"}, 1},
        {"an empty log", R"("")", {R"("a 1")"}, {}, 0},
        {"an empty log in the other form", R"("0")", {R"("a 1")"}, {}, 0},
        {"a half-quoted entry is none", R"("a 1","b 2)", {R"(")"}, {"a 1"}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case, as both its reply queue and its message record change while
        // it is read.
        ReplyBench bench(c.first, c.next);
        ErrorLogViewer viewer(bench.sim.station());
        viewer.Activate();
        EXPECT_EQ(viewer.List1(), c.list);
        EXPECT_EQ(bench.device->nextQueries(), c.nextQueries);
        EXPECT_EQ(viewer.CommandsEnabled(), !c.list.isEmpty());
        // Reaching an end marker, or a reply without a complete quoted entry, is a normal end of
        // the reading and no failure.
        EXPECT_FALSE(viewer.ReadFailed());
    }
}

TEST(ErrorLogViewer, LabelCaptionAndFirstActivation)
{
    const struct
    {
        QByteArray first;
        const char *label;
    } cases[] = {
        {R"("")", " No logged errors found."},
        {R"("a 1","")", " 1 logged error found."},
        {R"("a 1","b 2","")", " 2 logged errors found."},
    };
    for (const auto &c : cases) {
        ReplyBench bench(c.first, {R"("")"});
        ErrorLogViewer viewer(bench.sim.station());
        EXPECT_EQ(viewer.Caption(), QStringLiteral("Embedded Error Log Viewer"));
        viewer.Activate();
        // The second call must not read again, which the count of one "ERRLOG?" below confirms.
        viewer.Activate();   // once per opening
        EXPECT_EQ(viewer.Label1(), QLatin1String(c.label));
        EXPECT_EQ(viewer.Caption(), QStringLiteral("Embedded Error Log Viewer   -   Connected to TDS 460A @ GPIB Addr: 4"));
        // The order matters: reply headers are switched off and the password is given before the
        // log is asked for.
        EXPECT_EQ(bench.device->received.mid(0, 3),
                  (QList<QByteArray>{"HEAD 0", "PASSWORD HEMLOCK", "ERRLOG?"}));
        EXPECT_EQ(bench.device->received.count("ERRLOG?"), 1);
        // Closing arms the viewer again, so the next Activate makes a second reading.
        viewer.Closed();
        viewer.Activate();
        EXPECT_EQ(bench.device->received.count("ERRLOG?"), 2);
    }
}

TEST(ErrorLogViewer, AddressUnknownWhenNoListenerSlotHoldsTheScope)
{
    ReplyBench bench(R"("")", {R"("")"});
    // Slot 2 no longer holds the scope's handle, so there is no slot to take an address from,
    // although the scope itself is still open.
    bench.sim.station().bus.ListenerDevices = {2, 0, 0};
    EXPECT_EQ(ErrorLogViewer::ConnectionText(bench.sim.station()),
              QStringLiteral("   -   Connected to TDS 460A @ GPIB Addr: unknown"));
    // A damaged count reads no slot outside the table.
    bench.sim.station().bus.ListenerList[0] = 200;
    EXPECT_TRUE(ErrorLogViewer::ConnectionText(bench.sim.station()).endsWith(QLatin1String("unknown")));
}

TEST(ErrorLogViewer, AScopeThatNeverStopsAnsweringIsCutOff)
{
    // The same entry over and over, as a bus fault repeating the last reply would give.
    ReplyBench bench(R"("a 1")", {R"("b 2")"});
    ErrorLogViewer viewer(bench.sim.station());
    viewer.Activate();
    EXPECT_EQ(viewer.List1().size(), ErrorLogViewer::kMostEntries);
    // The first reply gives one entry and 1000 further queries give 1000 more, 1001 in all. The
    // last one is not listed; it shows that the log goes on past the bound, and the label then
    // reports the cut.
    EXPECT_EQ(bench.device->nextQueries(), ErrorLogViewer::kMostEntries);
    EXPECT_EQ(viewer.Label1(), QStringLiteral(" 1000 logged errors found. The list was cut after 1000 entries."));
}

// Counterpart of the test above: here the end marker follows entry 1000, so the full list must not
// be reported as cut. Stopping at 1000 entries without looking further could not tell the two
// apart.
TEST(ErrorLogViewer, ALogOfExactlyTheBoundIsNotCut)
{
    StartedBench s = benchWithLog(entriesNumbered(ErrorLogViewer::kMostEntries));
    ErrorLogViewer viewer(s.b.station());
    viewer.Activate();
    EXPECT_EQ(viewer.List1(), entriesNumbered(ErrorLogViewer::kMostEntries));
    EXPECT_EQ(viewer.Label1(), QStringLiteral(" 1000 logged errors found."));
}

TEST(ErrorLogViewer, NoReplyListsNothing)
{
    ReplyBench bench(R"("a 1")", {});
    bench.device->faults().replyDelay = 1e6;   // never in time
    ErrorLogViewer viewer(bench.sim.station());
    viewer.Activate();
    EXPECT_TRUE(viewer.List1().isEmpty());
    EXPECT_EQ(viewer.Label1(), QStringLiteral(" No logged errors found."));
    // List and label look the same as for an empty log; this flag is what tells a failed reading
    // from it.
    EXPECT_TRUE(viewer.ReadFailed());
}

TEST(ErrorLogViewer, OnTheSimulatedScopeRefreshAndTheTwoStepClear)
{
    StartedBench s = benchWithLog(entriesNumbered(6));
    ErrorLogViewer viewer(s.b.station());
    viewer.Activate();
    EXPECT_EQ(viewer.List1(), entriesNumbered(6));
    EXPECT_EQ(viewer.Label1(), QStringLiteral(" 6 logged errors found."));
    EXPECT_EQ(viewer.Caption(), QStringLiteral("Embedded Error Log Viewer   -   Connected to TDS 420A @ GPIB Addr: 1"));

    // No at either question sends nothing and keeps the list.
    for (const Answers answers : {Answers{MessageFlags::No}, Answers{MessageFlags::Yes, MessageFlags::No}}) {
        // The first round refuses at the first question, the second agrees once and refuses at the
        // confirmation.
        s.b.op().queueAnswers(answers);
        EXPECT_FALSE(viewer.ClearErrorLog());
        EXPECT_EQ(s.b.bench().scope()->embeddedErrorLog().entries().size(), 6);
        EXPECT_EQ(viewer.List1().size(), 6);
    }
    // A refresh replaces the list. If it appended, there would be twelve entries here.
    viewer.RefreshList();
    EXPECT_EQ(viewer.List1(), entriesNumbered(6));

    // Removes the questions of the refused attempts, so that the count of 2 below belongs to this
    // clear alone.
    s.b.op().clearRecord();
    s.b.op().queueAnswers({MessageFlags::Yes, MessageFlags::Yes});
    EXPECT_TRUE(viewer.ClearErrorLog());
    ASSERT_EQ(s.b.op().questions().size(), 2);
    EXPECT_EQ(s.b.op().questions().at(0).text,
              QStringLiteral("This will clear the error log in the scope.\nAre you sure you want to do this ?"));
    EXPECT_EQ(s.b.op().questions().at(1).text, QStringLiteral("Click Yes to confirm."));
    for (const auto &q : s.b.op().questions()) {
        EXPECT_EQ(q.title, QStringLiteral("Clear Error Log"));
        EXPECT_EQ(MessageFlags::buttonSet(q.flags), 4);
    }
    // Both sides are checked: the scope's own log is gone, and the viewer shows it.
    EXPECT_TRUE(s.b.bench().scope()->embeddedErrorLog().entries().isEmpty());
    EXPECT_TRUE(viewer.List1().isEmpty());
    EXPECT_EQ(viewer.Label1(), QStringLiteral(" No logged errors found."));
    EXPECT_FALSE(viewer.CommandsEnabled());
    s.expectCleanBench();
}

TEST(ErrorLogViewer, BothEndFormsOfTheSimulatedScope)
{
    // The simulated scope can close its log with an empty entry or with "0"; the list must come
    // out the same for both, including for a log without entries.
    for (const char *end : {"", "0"}) {
        for (const int count : {0, 2, 6}) {
            SCOPED_TRACE(QStringLiteral("end \"%1\", %2 entries").arg(QLatin1String(end)).arg(count).toStdString());
            const QStringList entries = entriesNumbered(count);
            StartedBench s(QStringLiteral("manual"), 0, [&](BenchProfile &profile) {
                profile.set(QStringLiteral("Scope"), QStringLiteral("ErrorLogEnd"), QString::fromLatin1(end));
                // The profile keys count from 1, so entries.at(0) is stored as "ErrorLog.1".
                for (int i = 0; i < entries.size(); ++i)
                    profile.set(QStringLiteral("Scope"), QStringLiteral("ErrorLog.%1").arg(i + 1), entries.at(i));
            });
            ErrorLogViewer viewer(s.b.station());
            viewer.Activate();
            EXPECT_EQ(viewer.List1(), entries);
            s.expectCleanBench();
        }
    }
}

// The setting goes into a command line, where a semicolon starts another command. A value with
// other characters than letters and digits is therefore not sent at all, and the user gets one
// message.
TEST(ErrorLogViewer, ThePasswordIsASettingAndOnlyLettersAndDigitsAreSent)
{
    const struct
    {
        const char *setting;
        QByteArray sent;
        bool warned;
    } cases[] = {
        {"ASPEN", "PASSWORD ASPEN", false},
        {"HEMLOCK;*RST", "", true},   // would add a command of its own
    };
    for (const auto &c : cases) {
        SaveSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("ServicePassword"),
                    QLatin1String(c.setting));
        ReplyBench bench(R"("")", {R"("")"});
        ErrorLogViewer viewer(bench.sim.station());
        viewer.Activate();
        QList<QByteArray> passwords;
        for (const QByteArray &m : bench.device->received)
            if (m.startsWith("PASSWORD"))
                passwords.append(m);
        // An empty expected text means that no PASSWORD message may arrive, not that one without a
        // value does.
        EXPECT_EQ(passwords, c.sent.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{c.sent});
        EXPECT_EQ(bench.sim.op().questions().size(), c.warned ? 1 : 0);
        // The message must not show the password on the screen.
        for (const auto &q : bench.sim.op().questions())
            EXPECT_FALSE(q.text.contains(QLatin1String("HEMLOCK")));
    }
    // The setting outlives this test's objects; left in place, it would change the password sent
    // in later tests.
    DeleteSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("ServicePassword"));
}

TEST(ErrorLogViewer, CopyToFileWritesTheHeaderAndEntriesWithCrLf)
{
    StartedBench s = benchWithLog({QStringLiteral("101 Fan \u00B5 stalled"), QStringLiteral("102 Over temperature")});
    ErrorLogViewer viewer(s.b.station());
    viewer.Activate();

    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                               .filePath(QStringLiteral("Osvanti Error Log"));
    // Cancel writes nothing, but the folder is there for the dialog.
    viewer.SendErrorLogToFile();
    EXPECT_TRUE(QDir(folder).exists());
    ASSERT_EQ(s.b.platform().saveRequests().size(), 1);
    const Platform::SaveFileRequest request = s.b.platform().saveRequests().first();
    EXPECT_EQ(request.title, QStringLiteral("Save the Error Log"));
    EXPECT_EQ(request.folder, folder);
    // The proposed name has no extension; that comes with the chosen path or the filter.
    EXPECT_EQ(request.fileName, QStringLiteral("ErrorLog1"));
    EXPECT_EQ(request.filter, QStringLiteral("Error Log Files (*.txt)"));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());

    const QString path = QDir(folder).filePath(QStringLiteral("ErrorLog1.txt"));
    // The first call had no queued answer and was a cancel; this path answers the second one.
    s.b.platform().queueSaveFile(path);
    viewer.SendErrorLogToFile();
    QFile file(path);
    // Opened without the Text flag, so the line ends are compared byte for byte.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file starts with an empty line, then the header, another empty line and the entries,
    // each closed by CR LF. The micro sign is the single Latin-1 byte B5; UTF-8 would need two
    // bytes.
    const QByteArray expected = "\r\nError Log from TDS 420A, S/N ________________ / "
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1()
        + "\r\n\r\n101 Fan \xB5 stalled\r\n102 Over temperature\r\n";
    EXPECT_EQ(file.readAll(), expected);
}

TEST(ErrorLogViewer, ACopyThatCannotBeWrittenSaysSoAndLeavesNothing)
{
    QTemporaryDir dir;
    StartedBench s = benchWithLog({QStringLiteral("101 Fan stalled")});
    ErrorLogViewer viewer(s.b.station());
    viewer.Activate();
    s.b.op().clearRecord();
    // The parent folder does not exist, so the file cannot be created.
    const QString path = dir.filePath(QStringLiteral("missing folder/ErrorLog1.txt"));
    s.b.platform().queueSaveFile(path);
    viewer.SendErrorLogToFile();
    ASSERT_EQ(s.b.op().questions().size(), 1);
    EXPECT_TRUE(s.b.op().questions().first().text.contains(QLatin1String("ErrorLog1.txt")));
    EXPECT_FALSE(QFile::exists(path));
    // Looks in the folder above as well, so a temporary file left behind would be noticed.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}
