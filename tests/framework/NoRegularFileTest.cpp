// Every place that opens a file by name refuses what is no regular file, with its usual file error,
// before opening it: a FIFO would block, /dev/zero never end, a folder or a dangling link is no file.
#include "about/ControlRegistry.h"
#include "equipment/CompensationFiles.h"
#include "equipment/EquipmentBench.h"
#include "equipment/SignalRouter.h"
#include "core/MessageFlags.h"
#include "core/RegularFile.h"
#include "runner/TestFrame.h"
#include "program/ui/ConsolePlatform.h"
#include "report/LogFile.h"
#include "station/PrinterObject.h"
#include "report/ui/QtPrinter.h"
#include "sim/BenchProfile.h"
#include "support/FileNodes.h"
#include "support/SimStation.h"
#include "station/LogState.h"
#include "station/Roster.h"
#include "station/ScopeState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A log folder of the station's own in the private data folder.
void useLogFolder(Station &station)
{
    station.scope.ScopeModel = QStringLiteral("TDS 420A");
    station.scope.LogFolder = QStringLiteral("LOGNODES");
    // Every kind of node uses the same folder name, so what the previous round left is removed
    // first; otherwise the new node would meet an old file under its name.
    QDir(LogFolderPath(station)).removeRecursively();
    QDir().mkpath(LogFolderPath(station));
}

} // namespace

TEST(RegularFile, OnlyARegularFileOrNothingAtAllPasses)
{
    QTemporaryDir dir;
    const QString regular = dir.filePath("regular");
    QFile file(regular);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();
    // A link to a regular file passes, so it is the target that counts; only a link that leads
    // nowhere is refused.
    ASSERT_TRUE(QFile::link(regular, dir.filePath("link")));
    EXPECT_TRUE(IsRegularFile(regular));
    EXPECT_TRUE(IsRegularFile(dir.filePath("link")));
    EXPECT_TRUE(IsRegularOrMissing(dir.filePath("missing")));
    // The size limit is inclusive: five bytes fit a limit of 5. With a limit of 4 the result is
    // empty, not the first four bytes.
    EXPECT_EQ(ReadRegularFile(regular, 5), QByteArray("12345"));
    EXPECT_EQ(ReadRegularFile(regular, 4), std::nullopt);
    for (const auto &n : kFileNodes) {
        SCOPED_TRACE(n.name);
        const QString path = dir.filePath("node");
        makeFileNode(n.node, path);
        EXPECT_FALSE(IsRegularFile(path));
        EXPECT_FALSE(IsRegularOrMissing(path));
        EXPECT_EQ(ReadRegularFile(path, 1024), std::nullopt);
        // Frees the path, since the next kind of node is made under the same name.
        removeFileNode(path);
    }
    EXPECT_FALSE(IsRegularFile(QStringLiteral("/dev/zero")));
}

// Imports a log twice for each kind of node: first with the node as the log itself, then with a
// good log whose status file is the node. The first must end in an error message, the second in a
// question the operator can decline.
TEST(NoRegularFile, LogImportAndStatusFile)
{
    for (const auto &n : kFileNodes) {
        SCOPED_TRACE(n.name);
        SimStation s;
        useLogFolder(s.station());
        const QString folder = LogFolderPath(s.station());
        // The log itself.
        makeFileNode(n.node, QDir(folder).filePath("Node.log"));
        s.forms().queueOpenLog(QStringLiteral("Node"));
        AppendLogFile(s.station());
        ASSERT_FALSE(s.op().questions().isEmpty());
        EXPECT_EQ(s.op().questions().last().text, QStringLiteral("The file Node.log is missing or corrupt"));
        EXPECT_FALSE(s.station().log.LogActive);

        // A good log with the node as its status file: the status question, and No keeps it closed.
        QFile good(QDir(folder).filePath("Good.log"));
        ASSERT_TRUE(good.open(QIODevice::WriteOnly));
        good.write("Performance Verification of TDS 420A\r\n");
        good.close();
        makeFileNode(n.node, QDir(folder).filePath("Good.tst"));
        // Drops the questions of the first import, so that first() below is the one about the
        // status file.
        s.op().clearRecord();
        s.op().queueAnswer(MessageFlags::No);
        s.forms().queueOpenLog(QStringLiteral("Good"));
        AppendLogFile(s.station());
        ASSERT_FALSE(s.op().questions().isEmpty());
        EXPECT_TRUE(s.op().questions().first().text.startsWith(
            QStringLiteral("The file Good.tst which contains the PASS/FAIL data is missing or corrupt")));
        // Closes whatever log the import may have left open before the station goes away and the
        // next round clears the folder.
        ShutLogFile(s.station());
    }
}

// Opening a dangling link for writing would create the file it points to, so a refusal after the
// open would come too late. That is why the link's target is checked as well as the message.
TEST(NoRegularFile, LogCreationOverANode)
{
    for (const auto &n : kFileNodes) {
        SCOPED_TRACE(n.name);
        SimStation s;
        useLogFolder(s.station());
        makeFileNode(n.node, QDir(LogFolderPath(s.station())).filePath("Node.log"));
        // Answers for the questions on the way; the last one asked must be the report that the log
        // could not be created.
        s.op().queueAnswers({MessageFlags::Yes, MessageFlags::OK});
        CreateLogFile(s.station(), Forms::LogFileRequest{{}, QStringLiteral("Node"), {}, {}}, &PrintScreen);
        EXPECT_FALSE(s.station().log.LogActive);
        ASSERT_FALSE(s.op().questions().isEmpty());
        EXPECT_EQ(s.op().questions().last().text, QStringLiteral("The Log File Node could not be created."));
        // Nothing was made where the dangling link points.
        EXPECT_FALSE(QFileInfo::exists(QDir(LogFolderPath(s.station())).filePath("Node.log.nowhere")));
    }
}

// The compensation file is named after the generator, "R&S SME03" plus ".dat", and the skew file
// by the roster, so the names set there must match the nodes made below.
TEST(NoRegularFile, CompensationAndRouterFiles)
{
    for (const auto &n : kFileNodes) {
        SCOPED_TRACE(n.name);
        EquipmentBench b;
        b.roster().SGModel = 3000;
        b.roster().SGName = QStringLiteral("R&S SME03");
        b.roster().SkewFileName = QStringLiteral("SysSkew.dat");
        b.st().tests.AutoMode = true;
        for (const char *name : {"R&S SME03.dat", "SysSkew.dat", "SI5020.cfg"})
            makeFileNode(n.node, QDir(b.folder()).filePath(QLatin1String(name)));
        // One OK for each of the two refused files. The count of two is checked before the router
        // configuration is read, so it covers LoadCompFiles alone.
        b.sim.op().queueAnswers({MessageFlags::OK, MessageFlags::OK});
        LoadCompFiles(b.st());
        EXPECT_FALSE(b.st().tests.CompDataLoaded);
        EXPECT_FALSE(b.st().tests.SkewDataLoaded);
        EXPECT_EQ(b.questions().size(), 2);
        EXPECT_FALSE(ReadRouterConfig(b.st()));
    }
}

TEST(NoRegularFile, ControlLibraryPdfPrinterAndBenchProfile)
{
    for (const auto &n : kFileNodes) {
        SCOPED_TRACE(n.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("node");
        makeFileNode(n.node, path);
        QString problem;
        // A refusal has to come with its reason: no class is returned and the problem text is
        // filled in.
        EXPECT_EQ(FindControlClass(QStringLiteral("Strivel.LineSeparator"), path, &problem), nullptr);
        EXPECT_FALSE(problem.isEmpty());

        SimStation s;
        // The console names its printer as "pdf:" plus a path; a node there must yield no printer
        // at all.
        EXPECT_EQ(ConsolePlatform(QStringLiteral("pdf:") + path).PrintDialog(s.station()), nullptr);
        // A file chosen in the print dialog: nothing is printed into it.
        auto printer = QtPrinter::forPdfFile(path);
        // It is left open which step refuses: the test holds as soon as Print, EndDoc or Close
        // reports failure, and the steps after that one are not called.
        EXPECT_FALSE(printer->Print(QStringLiteral("x")) && printer->EndDoc() && printer->Close());

        QString error;
        EXPECT_EQ(BenchProfile::load(path, &error), std::nullopt);
        EXPECT_FALSE(error.isEmpty());
    }
}
