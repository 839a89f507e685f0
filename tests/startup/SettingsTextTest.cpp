// Settings that hold commas, quotes and line breaks: read whole, whether the store wrote them or a
// person did, and kept whole when the store writes its file anew.
#include "core/Settings.h"
#include "station/DatabaseTarget.h"
#include "station/Laboratory.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

const QString kSection = QStringLiteral("Settings");

// Gives the path of the INI file that the tests below write by hand; it must be the one GetSetting
// and Laboratory::load read for the same application name. The folder is made first because
// QFile::open creates a file but not its missing directories.
QString storeFile(const QString &application)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Osvanti";
    QDir().mkpath(folder);
    return folder + '/' + application + ".ini";
}

// Each text holds at least one comma, which Qt's INI format takes as a list separator when the
// value is unquoted. The others add characters that also need escaping or quoting there: a line
// break, double quotes, a semicolon, an equals sign and a backslash.
const QStringList kTexts{
    QStringLiteral("postgresql://bench@h1:5432,h2:5432/lab"),
    QStringLiteral("Smith, Jones & Co., Ltd"),
    QStringLiteral("Hafenstr. 3\n24103 Kiel, Germany"),
    QStringLiteral("\"Nord\" Kalibrierlabor, \"Kiel\""),
    QStringLiteral("a;b=c, d\\e"),
    QStringLiteral(", leading and trailing ,"),
};

TEST(SettingsText, EveryValueWithCommasQuotesAndLineBreaksReadsBackAsWritten)
{
    const QString application = QStringLiteral("Settings Round Trip");
    for (const QString &text : kTexts) {
        SaveSetting(application, kSection, QStringLiteral("ResultsDatabase"), text);
        SaveSetting(application, kSection, QStringLiteral("CalibrationFolder"), text);
        // Both keys are saved before either is read, so the first value must also survive the save
        // of the second.
        EXPECT_EQ(GetSetting(application, kSection, QStringLiteral("ResultsDatabase")), text) << text.toStdString();
        EXPECT_EQ(GetSetting(application, kSection, QStringLiteral("CalibrationFolder")), text) << text.toStdString();
    }
    for (const QString &text : kTexts) {
        Laboratory lab;
        // The list holds pointers so that the loop fills the members of lab itself; the list used
        // for reading back can hold copies.
        for (QString *field : {&lab.name, &lab.address, &lab.accreditationBody, &lab.accreditationNumber,
                               &lab.certificatePrefix, &lab.signatoryName, &lab.signatoryFunction})
            *field = text.trimmed();
        lab.save(application);
        const Laboratory back = Laboratory::load(application);
        for (const QString &field : {back.name, back.address, back.accreditationBody, back.accreditationNumber,
                                     back.certificatePrefix, back.signatoryName, back.signatoryFunction})
            EXPECT_EQ(field, text.trimmed()) << text.toStdString();
    }
}

TEST(SettingsText, AValueWrittenByHandWithCommasIsReadWholeAndStaysWholeWhenTheFileIsWrittenAnew)
{
    const QString application = QStringLiteral("Settings By Hand");
    QFile file(storeFile(application));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // ResultsDatabase and Name are unquoted, Address is quoted, and all must come back without
    // quotes. The two spaces after "Smith," catch a reader that splits at commas and joins the
    // parts again with a single space.
    file.write("[Settings]\nResultsDatabase=postgresql://bench@h1:5432,h2:5432/lab\n"
               "[Laboratory]\nName=Smith,  Jones & Co, Ltd\nAddress=\"Hafenstr. 3, Kiel\"\n");
    file.close();
    // The first pass reads the text as typed by hand, the second reads what the store made of it
    // after the save at the end of the first.
    for (int rewritten = 0; rewritten < 2; ++rewritten) {
        EXPECT_EQ(GetSetting(application, kSection, QStringLiteral("ResultsDatabase")),
                  "postgresql://bench@h1:5432,h2:5432/lab");
        const Laboratory lab = Laboratory::load(application);
        EXPECT_EQ(lab.name, "Smith,  Jones & Co, Ltd");
        EXPECT_EQ(lab.address, "Hafenstr. 3, Kiel");
        // The store writes its whole file anew.
        SaveSetting(application, kSection, QStringLiteral("SkipSplash"), QStringLiteral("1"));
    }
    const DatabaseTarget target =
        DatabaseTarget::parse(GetSetting(application, kSection, QStringLiteral("ResultsDatabase")), QStringLiteral("x"));
    ASSERT_TRUE(target.valid()) << target.problem.toStdString();
    EXPECT_EQ(target.kind, DatabaseTarget::Kind::Postgres);
    // Hosts and ports come out as two parallel comma lists, so "h1:5432,h2:5432" gives "h1,h2" and
    // "5432,5432"; displayName pairs them up again.
    EXPECT_EQ(target.host, "h1,h2");
    EXPECT_EQ(target.ports, "5432,5432");
    EXPECT_EQ(target.displayName(), "postgresql://bench@h1:5432,h2:5432/lab");
}

TEST(SettingsText, TheLaboratoryCmcWrittenByHandIsReadAndABadEntryIsNamedWithTheSetting)
{
    const QString application = QStringLiteral("Settings Cmc");
    QFile file(storeFile(application));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Semicolons part the entries and commas the fields within one. The first entry is complete,
    // with 10 as its high end and 0.00002 as its floor; the second has "x" where an accuracy
    // belongs, so it is left out of cmc and reported in cmcProblems without costing the first.
    file.write("[Laboratory]\nCMC=DC voltage, 0.001, 10, 0.05, 0.00002; frequency, 0, 1, x\n");
    file.close();
    const Laboratory lab = Laboratory::load(application);
    ASSERT_EQ(lab.cmc.size(), 1);
    EXPECT_EQ(lab.cmc[0].function, StandardFunction::DcVoltage);
    EXPECT_EQ(lab.cmc[0].high, 10.0);
    EXPECT_EQ(lab.cmc[0].accuracy.dcFloor, 0.00002);
    EXPECT_EQ(lab.cmcProblems,
              QStringList{"Laboratory setting CMC, entry \"frequency, 0, 1, x\": \"x\" is no accuracy (a number, 0 or more)"});
    // Without the setting nothing is applied and nothing is said.
    EXPECT_TRUE(Laboratory::load(QStringLiteral("Settings Without Cmc")).cmc.isEmpty());
}

} // namespace
