// The program's result record from the command line: --record and --junit, the default SQLite
// database in the data folder, and a ResultsDatabase setting that is no address.
#include "ProgramRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeSettings(const QTemporaryDir &home, const QByteArray &text)
{
    QDir().mkpath(home.filePath("config/Osvanti"));
    QFile file(home.filePath("config/Osvanti/Osvanti PV.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

int storedRuns(const QString &path)
{
    int runs = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("SELECT COUNT(*) FROM runs")) && q.next())
            runs = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return runs;
}

TEST(ConsoleRecord, TheRunsRecordGoesToItsFilesAndTheDefaultDatabase)
{
    QTemporaryDir home;
    const QString json = home.filePath("run.json");
    const QString junit = home.filePath("run.xml");
    const ProgramRun run = runProgram({"--console", "--yes", "--run", "Offset,Gain", "--log", "NIGHT", "--serial",
                                       "B0777", "--operator", "Ann", "--record", json, "--junit", junit},
                                      {}, home.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("osvanti-pv:")) << run.err.toStdString();

    const QJsonObject record = QJsonDocument::fromJson(readAll(json)).object();
    EXPECT_EQ(record["run"]["bench"].toString(), "sim:auto");
    EXPECT_EQ(record["run"]["mode"].toString(), "automatic");
    EXPECT_EQ(record["run"]["serial"].toString(), "B0777");
    EXPECT_EQ(record["run"]["operator"].toString(), "Ann");
    EXPECT_EQ(record["run"]["log"].toString(), "NIGHT");
    EXPECT_EQ(record["scope"]["serial"].toString(), "B0777");
    const QJsonArray tests = record["tests"].toArray();
    ASSERT_EQ(tests.size(), 2);
    EXPECT_EQ(tests[0]["name"].toString(), "Offset");
    EXPECT_EQ(tests[1]["verdict"].toString(), "PASS");

    const QString report = QString::fromUtf8(readAll(junit));
    EXPECT_TRUE(report.contains("<testsuite name=\"TDS 420A B0777\" tests=\"2\" failures=\"0\"")) << report.toStdString();
    EXPECT_EQ(storedRuns(home.filePath("data/Osvanti PV/results.sqlite")), 1);
}

TEST(ConsoleRecord, AResultsDatabaseThatIsNoAddressIsOneMessageAndTheRecordWaitsInTheSpool)
{
    QTemporaryDir home;
    writeSettings(home, "[Settings]\nResultsDatabase=\"postgresql://pv:secret@lab/results\"\n");
    const ProgramRun run = runProgram({"--console", "--yes", "--run", "Offset"}, {}, home.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Test Passed.")) << run.out.toStdString();
    EXPECT_EQ(run.err.count("osvanti-pv: ResultsDatabase: a password does not belong in the setting"), 1)
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("secret"));
    EXPECT_FALSE(run.out.contains("secret"));
    EXPECT_FALSE(QFile::exists(home.filePath("data/Osvanti PV/results.sqlite")));
    EXPECT_EQ(QDir(home.filePath("data/Osvanti PV/spool")).entryList({"*.json"}, QDir::Files).size(), 1);
}

} // namespace

TEST(ConsoleRecord, HistoryAndCertificateOfTheScopeNamedWithSerial)
{
    QTemporaryDir home;
    const ProgramRun none = runProgram({"--console", "--yes", "--run", "History", "--serial", "B0778"}, {}, home.path());
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.out.contains("History: there is no results database (")) << none.out.toStdString();

    ASSERT_EQ(runProgram({"--console", "--yes", "--run", "Offset", "--serial", "B0778"}, {}, home.path()).exitCode, 0);
    const ProgramRun history = runProgram({"--console", "--yes", "--run", "History", "--serial", "B0778"}, {}, home.path());
    EXPECT_EQ(history.exitCode, 0) << history.err.toStdString();
    EXPECT_TRUE(history.out.contains("History of the scope B0778: 1 run(s), newest first")) << history.out.toStdString();
    EXPECT_TRUE(history.out.contains("    PASS     Offset")) << history.out.toStdString();

    const QString pdf = home.filePath("certificate.pdf");
    const ProgramRun certificate =
        runProgram({"--console", "--yes", "--run", "Certificate", "--serial", "B0778", "--printer", "pdf:" + pdf}, {}, home.path());
    EXPECT_EQ(certificate.exitCode, 0) << certificate.err.toStdString();
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("Certificate of Performance Verification")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("B0778"));
    EXPECT_TRUE(printed.contains("Page 1 of "));
    // One test of the nine: the certificate says what was not performed and makes no overall pass.
    EXPECT_TRUE(printed.contains("Partial verification: 1 of 9 tests performed")) << printed.toStdString();
    EXPECT_FALSE(printed.contains("Overall verdict: PASS"));
}

TEST(ConsoleRecord, TheCertificatesSha256IsThatOfTheRecordFileOfItsRun)
{
    // A lab ties a certificate to its data with a checksum tool of its own.
    QTemporaryDir home;
    const QString json = home.filePath("run.json");
    const QString pdf = home.filePath("certificate.pdf");
    const ProgramRun run = runProgram({"--console", "--yes", "--run", "Offset,Certificate", "--record", json, "--printer",
                                       "pdf:" + pdf},
                                      {}, home.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains("Record SHA-256: " + sha));
}

TEST(ConsoleRecord, TheCalibrationDetailsGoIntoTheRecordAsGivenAndABadOneStopsTheRun)
{
    QTemporaryDir home;
    const QString json = home.filePath("run.json");
    const ProgramRun run = runProgram({"--console", "--yes", "--run", "Offset", "--record", json, "--customer",
                                       "Nordwerft GmbH", "--customer-address", "Kai 1", "--received", "2026-03-10",
                                       "--condition", "working", "--temperature", "23.5"},
                                      {}, home.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject details = QJsonDocument::fromJson(file.readAll()).object().value("calibration").toObject();
    EXPECT_EQ(details.value("customer").toString(), "Nordwerft GmbH");
    EXPECT_EQ(details.value("customerAddress").toString(), "Kai 1");
    EXPECT_EQ(details.value("received").toString(), "2026-03-10");
    EXPECT_EQ(details.value("condition").toString(), "working");
    EXPECT_EQ(details.value("temperature").toDouble(), 23.5);
    // Not given, not invented.
    EXPECT_TRUE(details.value("humidity").isNull());

    // A temperature outside the range the verification is valid in is said once, and the run goes on.
    for (const char *command : {"Offset", "FSeq"}) {
        const ProgramRun warm =
            runProgram({"--console", "--yes", "--run", command, "--temperature", "35"}, {}, home.path());
        EXPECT_EQ(warm.out.count("The ambient temperature of 35.0 °C is outside the range"), 1) << command;
    }

    const struct
    {
        QStringList arguments;
        const char *message;
    } bad[] = {
        {{"--received", "10.03.2026"}, "--received needs a date as YYYY-MM-DD, not \"10.03.2026\"."},
        {{"--received", "2026-02-30"}, "--received needs a date as YYYY-MM-DD, not \"2026-02-30\"."},
        {{"--temperature", "warm"}, "--temperature needs a number from -50 to 80."},
        {{"--humidity", "140"}, "--humidity needs a number from 0 to 100."},
        {{"--customer"}, "--customer needs a value."},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProgramRun refused = runProgram(QStringList{"--console", "--yes", "--run", "Offset"} + c.arguments, {}, home.path());
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_TRUE(refused.err.contains(QLatin1String(c.message))) << refused.err.toStdString();
    }
}
