// The update check against a real HTTP server on loopback.
#include "about/LoopbackHttpServer.h"

#include "about/UpdateCheck.h"
#include "core/Settings.h"
#include "support/SimStation.h"
#include "station/AppState.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Must stay first: the constants below are built from it, and globals in one file are initialised
// in the order they are declared.
const QString kQuestion = "\n\nGoto the Program Homepage for info ?";
const QString kWebNotFound = "Web Datafile not found." + kQuestion;
const QString kDataNotFound = "Data for this program not found." + kQuestion;
// Carries no homepage question, so the tests expect it with flags 0, where the messages that end
// in the question have flags 4.
const QString kLatest = "This is the latest version.";

class UpdateCheckTest : public ::testing::Test
{
protected:
    // Points the program at the loopback server and removes the copy an earlier test may have
    // left, so a file found later was written by the test itself.
    void SetUp() override
    {
        s.station().app.AppVersion = "2.04";
        useHost(server.hostAndPort());
        QFile::remove(VersionFileCopy());
    }
    void TearDown() override { DeleteSetting("Osvanti PV", "Settings", "UpdateHost"); }

    static void useHost(const QString &host) { SaveSetting("Osvanti PV", "Settings", "UpdateHost", host); }
    // Publishing again replaces the former answer, since the server keeps one response for each
    // path.
    void publish(const LoopbackHttpServer::Response &response) { server.answer("/dl/swv.txt", response); }

    // Runs the check, answering No; the one message it showed.
    ScriptedOperator::Question check(const DownloadLimits &limits = {})
    {
        // Clearing first makes the count of one below apply to this check alone, however often a
        // test calls it.
        s.op().clearRecord();
        s.op().queueAnswer(7);
        CheckForUpdate(s.station(), limits);
        EXPECT_EQ(s.op().questions().size(), 1);
        // value(0) gives an empty question when none was shown, so a failed count does not lead to
        // an access outside the list.
        return s.op().questions().value(0);
    }

    SimStation s;
    LoopbackHttpServer server;
};

TEST_F(UpdateCheckTest, EveryVersionFileGivesItsOneMessage)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        QString text;
        int flags;
    };
    // The program's own version is 2.04. The file's 2.1 must count as newer, as it does when read
    // as a decimal (2.10 against 2.04); comparing the parts after the dot as whole numbers, 1
    // against 4, would call it older. The binary case passes its length of 7 because the data
    // starts with a zero byte.
    const Case cases[] = {
        {"bare title and colon", "Osvanti Performance Verification:\r\n", kDataNotFound, 4},
        {"bare title", "Osvanti Performance Verification\r\n", kDataNotFound, 4},
        {"equal version", "Osvanti Performance Verification:2.04\r\n", kLatest, 0},
        {"older version", "Osvanti Performance Verification:1.9\r\n", kLatest, 0},
        {"newer version among others", "Baltrix:9.9,Osvanti Performance Verification:2.1\r\nOther:1.0\r\n",
         "A newer version  ( 2.1 )  is available." + kQuestion, 4},
        {"title in lower case", "osvanti performance verification:3.0", "A newer version  ( 3.0 )  is available." + kQuestion, 4},
        {"no such line", "Some Other Program:5.0\nAnother:1.2\n", kDataNotFound, 4},
        {"empty file", "", kDataNotFound, 4},
        {"binary file", QByteArray("\x00\x01\xff\xfe:\x7f\x80", 7).repeated(500), kDataNotFound, 4},
    };
    for (const Case &c : cases) {
        publish({200, c.file, {}, false, false});
        const ScriptedOperator::Question q = check();
        EXPECT_EQ(q.text, c.text) << c.name;
        EXPECT_EQ(q.flags, c.flags) << c.name;
        EXPECT_EQ(q.title, "Current Version: 2.04") << c.name;
    }
    // The downloaded copy is kept where the program keeps it.
    EXPECT_TRUE(QFileInfo(QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("Osvanti PV/vbTemp/versions.txt")).isFile());
}

TEST_F(UpdateCheckTest, ServerTextIsShownCutAndAsWritten)
{
    // The version is 216 characters long, yet the whole message must stay below 150. The tab has
    // to appear as a question mark, and the tags as plain characters.
    const QByteArray version = "9.0 <b>bold</b>\t" + QByteArray(200, 'x');
    publish({200, "Osvanti Performance Verification:" + version, {}, false, false});
    const QString text = check().text;
    EXPECT_TRUE(text.startsWith("A newer version  ( 9.0 <b>bold</b>?xxx")) << text.toStdString();
    EXPECT_LT(text.size(), 150);
}

TEST_F(UpdateCheckTest, FailedDownloadsEndInTheWebMessageWithoutHanging)
{
    struct Case
    {
        const char *name;
        LoopbackHttpServer::Response response;
    };
    // The first line is a valid newer version, so a program that kept the start of an oversized
    // file would offer 9.0 instead of reporting a failure.
    const QByteArray huge = "Osvanti Performance Verification:9.0\r\n" + QByteArray(100 * 1024, 'a');
    // The server error also carries a valid version line, so the status alone must reject it. The
    // redirection points back to its own path and would go on for ever if followed without a
    // bound.
    const Case cases[] = {
        {"missing file", {404, "gone", {}, false, false}},
        {"server error", {500, "Osvanti Performance Verification:9.0", {}, false, false}},
        {"server never answers", {200, {}, {}, true, false}},
        {"oversized file", {200, huge, {}, false, false}},
        {"oversized file of unannounced length", {200, huge, {}, false, true}},
        {"endless redirection", {302, {}, "/dl/swv.txt", false, false}},
    };
    DownloadLimits quick;
    // Keeps the case of the silent server short; each failing check has to end within the 5
    // seconds allowed below.
    quick.timeoutMs = 500;
    for (const Case &c : cases) {
        // A good copy from an earlier check must not answer for a failed one.
        publish({200, "Osvanti Performance Verification:9.0", {}, false, false});
        // Run for its side effect: it leaves a downloaded copy behind, which the failing check
        // that follows must remove.
        check(quick);
        publish(c.response);
        QElapsedTimer clock;
        // Started after the good check, so only the failing one is timed.
        clock.start();
        const ScriptedOperator::Question q = check(quick);
        EXPECT_EQ(q.text, kWebNotFound) << c.name;
        EXPECT_EQ(q.flags, 4) << c.name;
        EXPECT_LT(clock.elapsed(), 5000) << c.name;
        EXPECT_FALSE(QFile::exists(VersionFileCopy())) << c.name;
    }
}

TEST_F(UpdateCheckTest, AnEndlessChunkedReplyIsCutAtTheCap)
{
    LoopbackHttpServer::Response endless;
    endless.endlessChunks = true;
    publish(endless);
    DownloadLimits limits;
    // Longer than the 2 seconds allowed below, so a check that ended through the time-out would
    // fail the test.
    limits.timeoutMs = 3000;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(check(limits).text, kWebNotFound);
    // Stopped at the cap, not by the time-out, with no more taken than the loopback buffers hold.
    EXPECT_LT(clock.elapsed(), 2000);
    // A chunk with its framing is 16392 bytes, so staying below 8 MiB means at most 511 chunks
    // were sent.
    EXPECT_LT(server.chunkedBytesSent(), 8 * 1024 * 1024);
    EXPECT_FALSE(QFile::exists(VersionFileCopy()));
}

TEST_F(UpdateCheckTest, FollowsAFewRedirections)
{
    publish({301, {}, "/dl/moved.txt", false, false});
    server.answer("/dl/moved.txt", {200, "Osvanti Performance Verification:2.04", {}, false, false});
    EXPECT_EQ(check().text, kLatest);
    // Shows that the new address was really fetched, once and after the first.
    EXPECT_EQ(server.requests(), (QList<QByteArray>{"/dl/swv.txt", "/dl/moved.txt"}));
}

TEST_F(UpdateCheckTest, YesOpensTheHomePage)
{
    publish({200, "Osvanti Performance Verification:3.0", {}, false, false});
    // 6 answers Yes, where check() queues 7 for No.
    s.op().queueAnswer(6);
    CheckForUpdate(s.station());
    ASSERT_EQ(s.forms().openedUrls().size(), 1);
    // The page is opened on the host from the setting, the same one that served the version file.
    EXPECT_EQ(s.forms().openedUrls().first().toString(), "http://" + server.hostAndPort() + "/dl/Osvanti_pv.htm");

    check();   // No opens nothing.
    EXPECT_EQ(s.forms().openedUrls().size(), 1);
}

TEST_F(UpdateCheckTest, LocalCopyThatCannotBeWritten)
{
    publish({200, "Osvanti Performance Verification:3.0", {}, false, false});
    // SetUp removes a file and cannot remove this folder, so the test takes it away itself at the
    // end.
    QDir().mkpath(VersionFileCopy());   // a folder where the file should go
    EXPECT_EQ(check().text, "Downloaded Datafile not foud." + kQuestion);
    QDir().rmdir(VersionFileCopy());
}

TEST_F(UpdateCheckTest, HostSettingNamesAServerAndNothingElse)
{
    for (const QString &host : {"127.0.0.1:" + QString::number(server.port()) + "/elsewhere?",
                               "user@127.0.0.1:" + QString::number(server.port()), QString("127.0.0.1:99999"),
                               QString("")}) {
        useHost(host);
        EXPECT_EQ(check().text, kWebNotFound) << host.toStdString();
    }
    // Two of the settings above contain the running server's own address, so an empty list shows
    // that they were refused as a whole and not trimmed to the usable part.
    EXPECT_TRUE(server.requests().isEmpty());

    EXPECT_EQ(ServerUrl("www.osvanti.example", "/dl/swv.txt")->toString(), "http://www.osvanti.example/dl/swv.txt");
    EXPECT_EQ(ServerUrl("host-1.example:8080", "/x")->toString(), "http://host-1.example:8080/x");
    // Without the setting the built-in host applies. TearDown deletes the setting once more, as it
    // does after each test here.
    DeleteSetting("Osvanti PV", "Settings", "UpdateHost");
    EXPECT_EQ(UpdateHost(), "www.osvanti.example");
}

} // namespace
