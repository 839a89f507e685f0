// The terminal's line mode in the real program, on the simulated bench.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ConsoleTerminal, AScriptedSessionOnTheSimulatedBench)
{
    QTemporaryDir home;
    const QString capture = home.filePath(QStringLiteral("idn.dat"));
    const QString setup = home.filePath(QStringLiteral("setup.dat"));
    {
        QFile file(setup);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("HEAD 0\n");
    }
    const QByteArray script = QByteArray(":idall\n"
                                         ":address 1\n"
                                         "*idn?\n"
                                         ":syntax registers\n"
                                         "*IDX?\n"
                                         "ch1:sca?\n"
                                         ":capture ")
                              + capture.toLocal8Bit() + "\n*IDN?\n:sendfile " + setup.toLocal8Bit()
                              + "\nHEAD?\n:address 99\n:help\n";

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    process.setProcessEnvironment(env);
    process.start(OSVANTI_PV_BINARY, {"--console", "--run", "Baltrix", "--yes"});
    process.write(script);
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0);
    const QString out = QString::fromLatin1(process.readAllStandardOutput());
    const auto has = [&out](const char *text) { return out.contains(QString::fromLatin1(text)); };

    // "&Id All" from the last slot: the oscilloscope (slot 1) comes last, as a terminal scrolls.
    const qsizetype generator = out.indexOf(QStringLiteral("28: ID TEK/SG5030"));
    const qsizetype scope = out.indexOf(QStringLiteral("01: TEK/TDS 420A"));
    EXPECT_GE(generator, 0) << out.toStdString();
    EXPECT_GT(scope, generator);
    EXPECT_TRUE(has("Device at address 1 selected."));
    EXPECT_TRUE(has("01: TEKTRONIX,TDS 420A,0,CF:91.1CT FV:v1.0e\n"));
    // The misspelt query is caught by the status registers and never read.
    EXPECT_TRUE(has("Syntax Checking for device at address 1: 1\n"));
    EXPECT_TRUE(has("Syntax Error\n"));
    EXPECT_FALSE(has("Read cycle failed"));
    EXPECT_TRUE(has("01: 1.0E-1\n")) << out.toStdString();
    // The capture went to the file, the file went to the scope (headers off).
    QFile captured(capture);
    ASSERT_TRUE(captured.open(QIODevice::ReadOnly));
    EXPECT_TRUE(captured.readAll().startsWith("TEKTRONIX,TDS 420A"));
    EXPECT_TRUE(has("01: 0\n"));
    EXPECT_TRUE(has("No device at address 99."));
    EXPECT_TRUE(has(":syntax none|poll|registers"));
    // The end of the input closes the terminal; the list of this session is saved at the question.
    EXPECT_TRUE(has("[Exit  < ? >]"));
    QFile startUp(home.path() + "/data/Baltrix/StartUp.gmg");
    ASSERT_TRUE(startUp.open(QIODevice::ReadOnly));
    EXPECT_TRUE(startUp.readAll().endsWith("ID?\r\n*IDN?\r\nINIT\r\nFAC\r\nSET?\r\n*IDX?\r\nch1:sca?\r\nHEAD?\r\n"));
}
