// A verification test run with a log open: the log holds the display's lines and the status file the verdict.
#include "program/MainProgram.h"
#include "runner/TestFrame.h"
#include "report/LogFile.h"
#include "support/BenchStation.h"
#include "verification/DcVoltageAccuracy.h"
#include "verification/OffsetAccuracy.h"
#include "station/LogState.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QStringList logLines(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString()); // every line ends with CR LF
    for (QString &line : lines)
        line = UnpackLine(line);
    return lines;
}

TEST(LoggedRun, LogAndStatusFileFollowTheDisplay)
{
    BenchStation b("auto", [](BenchProfile &p) { p.set("Scope", "CH2.GainError", "0.05"); });
    FormLoad(b.station(), {});
    b.op().queueAnswer(6);
    FormActivate(b.station());
    b.forms().queueLogFile({QStringLiteral("b1234"), QStringLiteral("B1234"), QStringLiteral("Ann"), QString()});
    CreateLogFile(b.station(), &PrintScreen);
    ASSERT_TRUE(b.station().log.LogActive);

    Offset(b.station());
    Gain(b.station());

    const QString folder = LogFolderPath(b.station());
    const QStringList lines = logLines(QDir(folder).filePath("B1234.log"));
    // The display drops the first empty line of a run into an empty display; the log keeps every line.
    EXPECT_EQ(lines.first(), "Performance Verification of TDS 420A, S/N: B1234");
    EXPECT_EQ(lines.mid(lines.size() - b.view().lines().size() + 8), b.view().lines().mid(8));
    EXPECT_TRUE(lines.contains(b.view().lines().last()));

    QFile status(QDir(folder).filePath("B1234.tst"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    ASSERT_EQ(b.station().tests.TestStatus[2], -1); // the channel 2 gain error fails the DC test
    auto verdict = [&](int test) {
        return b.station().tests.TestStatus[static_cast<size_t>(test)] == -1 ? QByteArray("-1 ") : QByteArray(" 1 ");
    };
    EXPECT_EQ(status.readAll(), verdict(1) + verdict(2) + QByteArray(" 0 ").repeated(7));
    EXPECT_TRUE(b.bench().errorLog().isEmpty()) << b.bench().errorLog().describe().toStdString();
}

} // namespace
