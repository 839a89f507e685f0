// The terminal's files in the real program's line mode: the start-up list, :capture and :sendfile
// refuse what is no regular file, and a capture that cannot be written says so and leaves nothing.
#include "ProgramRun.h"

#include "support/FileNodes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

ProgramRun terminalSession(const QString &home, const QByteArray &script)
{
    return runProgram({"--console", "--run", "Baltrix", "--yes"}, ":address 1\n" + script + "*IDN?\n", home, 60000);
}

} // namespace

TEST(TerminalFiles, NoRegularFileIsReadOrWrittenByName)
{
    for (const auto &n : kFileNodes) {
        SCOPED_TRACE(n.name);
        QTemporaryDir home;
        const QString startUp = home.filePath("data/Baltrix/StartUp.gmg");
        makeFileNode(n.node, startUp);
        const QString node = home.filePath("node.dat");
        makeFileNode(n.node, node);
        const QByteArray path = node.toLocal8Bit();
        const ProgramRun run = terminalSession(home.path(), ":capture " + path + "\n*IDN?\n:sendfile " + path + "\n");
        ASSERT_NE(run.exitCode, -1) << "the terminal hung";
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The start-up list: read or (a link to nothing) written, neither through the node.
        EXPECT_TRUE(run.out.contains("Can't read the file " + startUp + ".")
                    || run.out.contains("Can't write to the file " + startUp + "."))
            << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("Can't write the file " + node + ".\n  It is not a regular file."))
            << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("Can't read the file " + node + ".")) << run.out.toStdString();
        // Nothing was made where a link points, and the terminal went on: the last query was answered.
        EXPECT_FALSE(QFileInfo::exists(node + ".nowhere"));
        EXPECT_FALSE(QFileInfo::exists(startUp + ".nowhere"));
        EXPECT_EQ(run.out.count("01: TEKTRONIX"), 1) << run.out.toStdString();
    }
}

TEST(TerminalFiles, ACaptureThatCannotBeWrittenSaysWhyAndLeavesNoFile)
{
    QTemporaryDir home;
    const QString missing = home.filePath("no such folder/reply.dat");
    const ProgramRun run = terminalSession(home.path(), ":capture " + missing.toLocal8Bit() + "\n*IDN?\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Can't write the file " + missing + ".\n  ")) << run.out.toStdString();
    EXPECT_FALSE(QDir(home.filePath("no such folder")).exists());
    // The query was not sent, so its reply is not left in the instrument: the next query reads its own.
    EXPECT_EQ(run.out.count("01: TEKTRONIX"), 1) << run.out.toStdString();

    // A capture that works leaves the reply under the chosen name and nothing else beside it.
    const QString good = home.filePath("idn.dat");
    const ProgramRun written = terminalSession(home.path(), ":capture " + good.toLocal8Bit() + "\n*IDN?\n");
    EXPECT_EQ(written.exitCode, 0);
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("TEKTRONIX,TDS"));
    EXPECT_EQ(QDir(home.path()).entryList({"*idn.dat*"}, QDir::Files | QDir::Hidden), QStringList{"idn.dat"});
}
