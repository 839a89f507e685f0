// The report and the scope's error log from the console front end of the real program.
#include "ProgramRun.h"
#include "support/PdfText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The oscilloscope alone, with two entries in its error log and a service password of its own, and
// the program's settings holding the same password.
struct ErrorLogBench
{
    ErrorLogBench()
    {
        writeText(profile(), "[Profile]\nBase=manual\n[Scope]\nServicePassword=ASPEN\n"
                             "ErrorLog.1=131 Fan stopped\nErrorLog.2=132 Overheat\n");
        writeText(dir.filePath("config/Osvanti/Osvanti PV.ini"), "[Settings]\nServicePassword=ASPEN\n");
    }
    QString profile() const { return dir.filePath("errorlog.ini"); }
    ProgramRun run(QStringList extra) const
    {
        return runProgram(QStringList{"--console", "--bench", "sim:" + profile(), "--run", "ErrorLog"} + extra, {},
                          {{"XDG_CONFIG_HOME", dir.filePath("config")}});
    }

    QTemporaryDir dir;
};

} // namespace

TEST(ConsolePrint, PrintsTheDisplayIntoAPdfFile)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    const ProgramRun run = runProgram({"--console", "--run", "Offset,Print", "--printer", "pdf:" + pdf, "--yes"});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const PdfText text = PdfText::read(pdf);
    ASSERT_GE(text.pages, 1);
    const PdfWord *footer = text.find("Page", 1);
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(text.lineAt(1, footer->yMin), QStringLiteral("Page 1 of %1").arg(text.pages));
    EXPECT_NE(text.find("PASS"), nullptr);
}

TEST(ConsolePrint, APrinterThatDoesNotExistFails)
{
    const ProgramRun run = runProgram({"--console", "--run", "Offset,Print", "--printer", "NoSuchQueue", "--yes"});
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("NoSuchQueue")) << run.err.toStdString();
}

TEST(ConsoleErrorLog, ListsTheLogAndKeepsItUnlessClearingWasAsked)
{
    const ErrorLogBench bench;
    const ProgramRun keep = bench.run({"--yes"});
    EXPECT_EQ(keep.exitCode, 0) << keep.out.toStdString() << keep.err.toStdString();
    EXPECT_TRUE(keep.out.contains("Embedded Error Log Viewer   -   Connected to TDS 420A @ GPIB Addr: 1"));
    EXPECT_TRUE(keep.out.contains("  131 Fan stopped\n  132 Overheat\n 2 logged errors found.\n")) << keep.out.toStdString();
    EXPECT_FALSE(keep.out.contains("Click Yes to confirm."));

    const ProgramRun clear = bench.run({"--yes", "--clear-errorlog"});
    EXPECT_EQ(clear.exitCode, 0) << clear.out.toStdString();
    EXPECT_TRUE(clear.out.contains("Click Yes to confirm."));
    EXPECT_TRUE(clear.out.trimmed().contains(" No logged errors found.")) << clear.out.toStdString();

    // Answered from standard input: No keeps the log.
    const ProgramRun asked = runProgram({"--console", "--bench", "sim:" + bench.profile(), "--run", "ErrorLog"}, "No\n",
                                        {{"XDG_CONFIG_HOME", bench.dir.filePath("config")}});
    EXPECT_TRUE(asked.out.contains("This will clear the error log in the scope.")) << asked.out.toStdString();
    EXPECT_FALSE(asked.out.contains("Click Yes to confirm."));

    for (const ProgramRun *run : {&keep, &clear, &asked}) {
        EXPECT_FALSE(run->out.contains("ASPEN"));
        EXPECT_FALSE(run->err.contains("ASPEN"));
    }
}
