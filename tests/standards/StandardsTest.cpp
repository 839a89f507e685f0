// The lab's register of reference standards and its settings: the register's CSV form (every line or
// none), the register in the results database, instruments matched to it, the start-up's one box for an
// overdue or unregistered standard, the laboratory's settings with its decision rule, and both dialogs.
#include "core/DataFolders.h"
#include "core/PinnedCalendar.h"
#include "core/Settings.h"
#include "program/MainProgram.h"
#include "program/ui/CalibrationDetailsDialog.h"
#include "program/ui/LaboratoryDialog.h"
#include "program/ui/ReferenceStandardsDialog.h"
#include "results/ReferenceCheck.h"
#include "runner/CalibrationConditions.h"
#include "core/MessageFlags.h"
#include "support/SimStation.h"
#include "results/ReferenceRegister.h"
#include "results/ResultStore.h"
#include "results/RunResults.h"
#include "results/StandardsCsv.h"
#include "support/BenchStation.h"
#include "support/KeyboardAndNames.h"
#include "verification/ProcedureRegistry.h"
#include "station/AppState.h"
#include "station/Laboratory.h"
#include "station/RunRecorder.h"
#include "station/TestState.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Builds a registered standard calibrated one year before its due date: due 2027-01-31 gives
// calibrated 2026-01-31. Tests that need other dates or an unregistered entry fill a
// RecordStandard themselves.
RecordStandard standard(const QString &role, const QString &makeModel, const QString &serial, const QDate &due,
                        const QString &certificate = QStringLiteral("C-1"), const StandardAccuracy &accuracy = {})
{
    // The fields are filled by position, with the certificate before the laboratory and the
    // calibration date before the due date; the true marks the entry as registered.
    return {role, makeModel, serial, certificate, QStringLiteral("Cal Lab Nord"), due.addYears(-1), due, true,
            accuracy};
}

// A calibrator's accuracies as a lab enters them, and a generator's, which has no DC function.
const StandardAccuracy kCalibratorAccuracy{0.005, 5e-6, 1.0, 1.5, 1.0};
// An empty optional means that nothing was entered, which is not the same as an accuracy of 0. One
// third has no finite decimal form, so storing and reading back is tried with more than short
// numbers.
const StandardAccuracy kGeneratorAccuracy{std::nullopt, std::nullopt, 1.0 / 3.0, 0.9, std::nullopt};

// The head line files were exported with before the accuracies were kept, and the one written now.
const QByteArray kHead = "role,make_model,serial,calibration_date,due_date,certificate_number,calibrating_laboratory\n";
// The line break is trimmed off first so that the five new columns join the same line: 7 fields
// become 12. It is built from kHead, which therefore has to be defined above it.
const QByteArray kAccuracyHead =
    kHead.trimmed() + ",dc_percent,dc_floor_volts,frequency_ppm,amplitude_percent,flatness_percent\n";

class Register : public ::testing::Test
{
protected:
    // Runs after the test body has ended and its stores are destroyed. Without it the standards of
    // one test would still be there for the next, and the test that expects no register would find
    // one.
    void TearDown() override { QDir(DataFolder()).removeRecursively(); }
};

TEST(StandardsCsv, WritesAndReadsBackTheSameRegister)
{
    // The entries are picked for what CSV makes hard: a comma in the certificate, quotes in a
    // serial, and a last entry that has little more than its model and serial.
    const QList<RecordStandard> standards{
        standard("calibrator", "Fluke 5100A/B", "4711", QDate(2027, 1, 31), "DKD-K-12345, 2026-01",
                 kCalibratorAccuracy),
        standard("generator", "Tektronix SG 5030", "B0\"30\"", QDate(2026, 6, 30), "C-1", kGeneratorAccuracy),
        {"", "Tektronix AT 5010", "B011", "", "", QDate(), QDate(), true, {}},
    };
    const QByteArray csv = StandardsCsv::write(standards);
    // Lines are written with CR LF, while the reader also takes the plain LF that the other tests
    // use.
    EXPECT_TRUE(csv.startsWith(kAccuracyHead.trimmed() + "\r\n")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("\"DKD-K-12345, 2026-01\"")) << csv.toStdString();
    // The floor of 5e-6 is written without an exponent and whole numbers without decimals.
    EXPECT_TRUE(csv.contains(",Cal Lab Nord,0.005,0.000005,1,1.5,1\r\n")) << csv.toStdString();
    // Nine commas follow the serial, one before each of the nine remaining columns, so a missing
    // date or accuracy stays an empty field and the line keeps its 12 fields.
    EXPECT_TRUE(csv.endsWith(",B011,,,,,,,,,\r\n")) << csv.toStdString();
    QString error;
    const auto back = StandardsCsv::read(csv, &error);
    ASSERT_TRUE(back) << error.toStdString();
    // Asserted, not just expected, because the loop indexes both lists with the same i.
    ASSERT_EQ(back->size(), standards.size());
    for (qsizetype i = 0; i < standards.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*back)[i].makeModel, standards[i].makeModel);
        EXPECT_EQ((*back)[i].serial, standards[i].serial);
        EXPECT_EQ((*back)[i].certificate, standards[i].certificate);
        EXPECT_EQ((*back)[i].calibratingLab, standards[i].calibratingLab);
        EXPECT_EQ((*back)[i].calibrated, standards[i].calibrated);
        EXPECT_EQ((*back)[i].due, standards[i].due);
        EXPECT_EQ((*back)[i].accuracy, standards[i].accuracy);
        // No column holds this flag; the reader sets it, since whatever stands in the file counts
        // as registered.
        EXPECT_TRUE((*back)[i].registered);
    }
}

TEST(StandardsCsv, AFileWithTheOldHeadLineReadsWithNoAccuracyEntered)
{
    QString error;
    const auto old = StandardsCsv::read(kHead + "calibrator,Fluke 5100A/B,4711,2025-01-10,2026-01-10,K-17,L\n", &error);
    ASSERT_TRUE(old) << error.toStdString();
    ASSERT_EQ(old->size(), 1);
    EXPECT_EQ((*old)[0].serial, "4711");
    EXPECT_TRUE((*old)[0].accuracy.isEmpty());
    // Each head line takes its own number of fields.
    EXPECT_FALSE(StandardsCsv::read(kHead + "a,M,1,,,C,L,1,,,,\n", &error));
    // The head line decides the count, so accuracies under the old head are refused and not
    // dropped without a word.
    EXPECT_EQ(error, "line 2: 12 fields where 7 are expected");
    EXPECT_FALSE(StandardsCsv::read(kAccuracyHead + "a,M,1,,,C,L\n", &error));
    EXPECT_EQ(error, "line 2: 7 fields where 12 are expected");
}

TEST(StandardsCsv, AnAccuracyThatIsNoNumberOfZeroOrMoreNamesItsLineAndColumnAndNothingIsRead)
{
    // Several of these pass a lenient number parser: "nan", "inf" and the hexadecimal "0x10" are
    // numbers to C's strtod, and "1e400" is beyond the range of a double. The decimal comma stands
    // in quotes so that it stays one field and is refused as a number, not as a wrong field count.
    const struct
    {
        int column;   // among the five accuracies
        const char *value;
        const char *error;
    } cases[] = {
        {0, "x", "line 3: the DC percent \"x\" is no accuracy (a number, 0 or more)"},
        {1, "-1e-6", "line 3: the DC floor in volts \"-1e-6\" is no accuracy (a number, 0 or more)"},
        {2, "nan", "line 3: the frequency in ppm \"nan\" is no accuracy (a number, 0 or more)"},
        {3, "inf", "line 3: the amplitude percent \"inf\" is no accuracy (a number, 0 or more)"},
        {4, "1e400", "line 3: the flatness percent \"1e400\" is no accuracy (a number, 0 or more)"},
        {0, "\"1,5\"", "line 3: the DC percent \"1,5\" is no accuracy (a number, 0 or more)"},
        {3, "1.5 %", "line 3: the amplitude percent \"1.5 %\" is no accuracy (a number, 0 or more)"},
        {2, "0x10", "line 3: the frequency in ppm \"0x10\" is no accuracy (a number, 0 or more)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // Five empty fields, of which one is replaced: the other four are valid as not entered, so
        // the error can come from the chosen column alone.
        QStringList accuracies(5);
        accuracies[c.column] = QLatin1String(c.value);
        const QByteArray csv = kAccuracyHead + "a,M,1,,,C,L,1,,,,\nb,M,2,,,C,L," + accuracies.join(',').toUtf8() + "\n";
        QString error;
        EXPECT_FALSE(StandardsCsv::read(csv, &error));
        EXPECT_EQ(error, QLatin1String(c.error));
    }
}

TEST(StandardsCsv, ABadLineIsNamedAndNothingIsRead)
{
    const struct
    {
        QByteArray lines;   // after the head line
        const char *error;
    } cases[] = {
        {"calibrator,Fluke 5100A/B,1,2026-01-01,31.12.2026,C,L\n",
         "line 2: the due date \"31.12.2026\" is no date (YYYY-MM-DD)"},
        {"a,M,1,2026-01-01,2027-01-01,C,L\nb,M,2,2026-02-30,2027-01-01,C,L\n",
         "line 3: the calibration date \"2026-02-30\" is no date (YYYY-MM-DD)"},
        {"a,M,1,2026-01-01,2027-01-01,C\n", "line 2: 6 fields where 7 are expected"},
        {"a,,1,2026-01-01,2027-01-01,C,L\n", "line 2: the make and model is empty"},
        {"a,M,,2026-01-01,2027-01-01,C,L\n", "line 2: the serial is empty"},
        {"a,M,1,2027-01-01,2026-01-01,C,L\n", "line 2: the due date is before the calibration date"},
        {"a,M,1,,,C,L\n\na,M,1,,,C,L\n", "line 4: M 1 is listed twice"},
        {"a,\"M,1,,,C,L\n", "line 2: a quote is not closed"},
        {"a,M,1,2026-1-1,,C,L\n", "line 2: the calibration date \"2026-1-1\" is no date (YYYY-MM-DD)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        QString error;
        EXPECT_FALSE(StandardsCsv::read(kHead + c.lines, &error));
        EXPECT_EQ(error, QLatin1String(c.error));
    }
    QString error;
    EXPECT_FALSE(StandardsCsv::read("make,model\n", &error));
    EXPECT_TRUE(error.startsWith("line 1: the head line must be")) << error.toStdString();
    // The bytes FF FE cannot occur in UTF-8, so a file that starts with them is refused even
    // though a valid head line follows.
    EXPECT_FALSE(StandardsCsv::read(QByteArray("\xff\xfe", 2) + kHead, &error));
}

TEST_F(Register, KeepsTheStandardsAndEachStationsChoice)
{
    ResultStore store(ResultsDatabaseTarget());
    ReferenceRegister reg(store);
    ASSERT_TRUE(
        reg.replace({standard("calibrator", "Fluke 5100A/B", "1", QDate(2027, 1, 1), "C-1", kCalibratorAccuracy),
                     standard("calibrator", "Fluke 5100A/B", "2", QDate(2027, 2, 1), "C-1", kCalibratorAccuracy)}))
        << reg.error().toStdString();
    // An import adds and replaces by make, model and serial; the others stay.
    ASSERT_TRUE(
        reg.merge({standard("calibrator", "Fluke 5100A/B", "2", QDate(2028, 2, 1), "C-2"),
                   standard("generator", "Tektronix SG 5030", "7", QDate(2027, 3, 1), "C-1", kGeneratorAccuracy)}));
    const auto standards = reg.standards();
    ASSERT_TRUE(standards);
    // Serial 1 stayed, serial 2 was replaced and not added a second time, and the generator is
    // new: 2 + 2 - 1 = 3.
    ASSERT_EQ(standards->size(), 3);
    EXPECT_EQ((*standards)[1].due, QDate(2028, 2, 1));
    EXPECT_EQ((*standards)[1].certificate, "C-2");
    // Each accuracy as entered, and none where none was: a merged entry brings its own.
    EXPECT_EQ((*standards)[0].accuracy, kCalibratorAccuracy);
    // The merge replaces the whole entry: serial 2 had accuracies before, and they do not survive
    // an import that brings none.
    EXPECT_EQ((*standards)[1].accuracy, StandardAccuracy{});
    EXPECT_EQ((*standards)[2].accuracy, kGeneratorAccuracy);
    EXPECT_TRUE(reg.choose("bench7", "Fluke 5100A/B", "2"));
    // A second choice for the same station and model takes the place of the first, while the
    // choice of bench8 is kept apart.
    EXPECT_TRUE(reg.choose("bench7", "Fluke 5100A/B", "1"));
    EXPECT_TRUE(reg.choose("bench8", "Fluke 5100A/B", "2"));
    EXPECT_EQ(reg.choices("bench7")->value("Fluke 5100A/B"), "1");
    EXPECT_EQ(reg.choices("bench8")->value("Fluke 5100A/B"), "2");
    // The dialog's OK writes the register whole.
    ASSERT_TRUE(reg.replace({standard("attenuator", "Tektronix AT 5010", "9", QDate(2027, 1, 1))}));
    // Unlike merge(), replace() drops what is not in its list: three entries become one.
    EXPECT_EQ(reg.standards()->size(), 1);
}

TEST(MatchStandards, ByModelBySerialAndByTheStationsChoice)
{
    // Differs from the accuracy of serial 1, so the result shows which of the two calibrators was
    // matched.
    const StandardAccuracy second{0.01, 1e-5, std::nullopt, std::nullopt, std::nullopt};
    const QList<RecordStandard> registered{
        standard("calibrator", "Fluke 5100A/B", "1", QDate(2027, 1, 1), "C-1", kCalibratorAccuracy),
        standard("calibrator", "Fluke 5100A/B", "2", QDate(2027, 1, 1), "C-1", second),
        standard("generator", "Rohde&Schwarz SME03", "832145/011", QDate(2027, 1, 1), "C-1", kGeneratorAccuracy),
        standard("attenuator", "Tektronix AT 5010", "B0", QDate(2027, 1, 1)),
    };
    // Model names match without regard to case. Where two share a model, the first is taken unless
    // the station chose another, and a chosen serial that is not registered falls back to the
    // first. A serial in the instrument's own reply settles the match: 999/001 is not in the
    // register, so it is reported as unregistered under its own serial and not as the registered
    // 832145/011.
    const struct
    {
        const char *name;
        const char *reply;
        // Maps make and model to the chosen serial, in the form ReferenceRegister::choices() gives
        // for a station.
        QHash<QString, QString> chosen;
        bool registered;
        const char *serial;
        StandardAccuracy accuracy;   // the matched standard's, none for an unregistered one
    } cases[] = {
        {"tektronix at 5010", "ID TEK/AT5010,V1.0", {}, true, "B0", {}},
        {"Fluke 5100A/B", "0.!", {}, true, "1", kCalibratorAccuracy},
        {"Fluke 5100A/B", "0.!", {{"Fluke 5100A/B", "2"}}, true, "2", second},
        {"Fluke 5100A/B", "0.!", {{"Fluke 5100A/B", "9"}}, true, "1", kCalibratorAccuracy},
        {"Rohde&Schwarz SME03", "Rohde&Schwarz,SME03,832145/011,1.13", {}, true, "832145/011", kGeneratorAccuracy},
        {"Rohde&Schwarz SME03", "Rohde&Schwarz,SME03,999/001,1.13", {}, false, "999/001", {}},
        {"Tektronix SG 5030", "ID TEK/SG5030,V1.0", {}, false, "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.reply);
        const QList<RecordStandard> matched =
            MatchStandards({{"some role", 3, QLatin1String(c.reply), QLatin1String(c.name)}}, registered, c.chosen);
        ASSERT_EQ(matched.size(), 1);
        EXPECT_EQ(matched[0].registered, c.registered);
        EXPECT_EQ(matched[0].serial, QLatin1String(c.serial));
        // The role is the one the instrument has on the bench, not the one entered in the
        // register.
        EXPECT_EQ(matched[0].role, "some role");
        EXPECT_EQ(matched[0].accuracy, c.accuracy);
    }
}

TEST_F(Register, AtStartUpAnOverdueOrUnregisteredStandardIsSaidOnceAndTheRunGoesOn)
{
    {
        // The block destroys the store before the station starts and reads the register for
        // itself.
        ResultStore store(ResultsDatabaseTarget());
        ReferenceRegister reg(store);
        // One standard ran out yesterday, one is valid for a year, and the generator is left out:
        // both reasons for the box, and one standard that must not be named in it.
        ASSERT_TRUE(reg.replace({standard("calibrator", "Fluke 5100A/B", "4711", QDate::currentDate().addDays(-1)),
                                 standard("attenuator", "Tektronix AT 5010", "B1", QDate::currentDate().addYears(1))}));
    }
    BenchStation b(QStringLiteral("auto"));
    RegisterTests(b.station());
    FormLoad(b.station(), {});
    // The register is read once the window shows, so a stalled server never holds its first appearance.
    EXPECT_TRUE(b.op().questions().isEmpty());
    // Answers are used up in the order of the questions. The first goes to the box about the
    // standards, which is question 0; the test without a register therefore queues just the
    // second.
    b.op().queueAnswer(1);
    b.op().queueAnswer(6);
    FormActivate(b.station());
    ASSERT_FALSE(b.op().questions().isEmpty());
    const auto titled = [&b](const QString &title) {
        return std::count_if(b.op().questions().begin(), b.op().questions().end(),
                             [&title](const auto &q) { return q.title == title; });
    };
    // Both problems share one box, so the title is counted and must occur once.
    EXPECT_EQ(titled("Reference Standards"), 1);
    const QString box = b.op().questions()[0].text;
    EXPECT_EQ(b.op().questions()[0].title, "Reference Standards");
    EXPECT_TRUE(box.contains("calibrator Fluke 5100A/B serial 4711: calibration overdue since "
                             + QDate::currentDate().addDays(-1).toString(Qt::ISODate)))
        << box.toStdString();
    EXPECT_TRUE(box.contains("generator Tektronix SG 5030: not in the register of reference standards")) << box.toStdString();
    EXPECT_FALSE(box.contains("AT 5010")) << box.toStdString();
    // Held by reference: the test run at the end adds to this same record, and r.tests shows it.
    const RunRecord &r = b.station().results.record();
    // There is one standard for each instrument, also for one the register does not know; that one
    // is marked as not registered.
    ASSERT_EQ(r.standards.size(), r.instruments.size());
    for (const RecordStandard &s : r.standards)
        if (s.makeModel == "Tektronix AT 5010") {
            EXPECT_TRUE(s.registered);
            EXPECT_EQ(s.serial, "B1");
        }
    // The run goes on: a test runs after it.
    b.station().tests.TestProcedures[1](b.station());
    EXPECT_EQ(r.tests.size(), 1);
}

TEST_F(Register, AStandardIsOverdueFromTheDayAfterItsDueDateOnTheStationsCalendar)
{
    {
        ResultStore store(ResultsDatabaseTarget());
        ReferenceRegister reg(store);
        // The due date is fixed here, and the station's calendar is moved around it instead.
        ASSERT_TRUE(reg.replace({standard("calibrator", "Fluke 5100A/B", "4711", QDate(2027, 3, 1))}));
    }
    // The due date itself still belongs to the valid period: on 2027-03-01 nothing is overdue, and
    // one day later it is.
    const struct
    {
        QDate today;
        bool overdue;
    } cases[] = {
        {QDate(2027, 2, 28), false}, {QDate(2027, 3, 1), false}, {QDate(2027, 3, 2), true}, {QDate(2028, 1, 1), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        BenchStation b(QStringLiteral("auto"));
        // Has to be set before FormLoad and FormActivate, so that the check of the register sees
        // this date and the result does not depend on the day the test runs.
        b.station().setCalendar(std::make_unique<PinnedCalendar>(QDateTime(c.today, QTime(12, 0))));
        RegisterTests(b.station());
        FormLoad(b.station(), {});
        b.op().queueAnswer(1);
        b.op().queueAnswer(6);
        FormActivate(b.station());
        // The generator is in no register here, so the box is shown each time.
        const auto &questions = b.op().questions();
        const auto shown = std::find_if(questions.begin(), questions.end(),
                                        [](const auto &q) { return q.title == "Reference Standards"; });
        // Stops the test if there is no box, because shown is dereferenced on the next line.
        ASSERT_NE(shown, questions.end());
        const QString box = shown->text;
        // Comparing with the flag checks both directions: the sentence has to be there when
        // overdue and missing when not.
        EXPECT_EQ(box.contains("calibrator Fluke 5100A/B serial 4711: calibration overdue since 2027-03-01"), c.overdue)
            << box.toStdString();
    }
}

TEST_F(Register, WithoutARegisterTheStartUpAsksNothing)
{
    BenchStation b(QStringLiteral("auto"));
    FormLoad(b.station(), {});
    b.op().queueAnswer(6);
    FormActivate(b.station());
    for (const auto &q : b.op().questions())
        EXPECT_NE(q.title, "Reference Standards");
    // An empty register is not an error: the record may still list the instruments, but none of
    // them as registered.
    for (const RecordStandard &s : b.station().results.record().standards)
        EXPECT_FALSE(s.registered);
}

TEST_F(Register, TheConsoleImportsListsAndExportsItAndABadFileImportsNothing)
{
    QTemporaryDir dir;
    QFile good(dir.filePath("good.csv"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    // The second line leaves the due date and four of the accuracies empty, which an import has to
    // accept and the listing has to put into words.
    good.write(kAccuracyHead
               + "calibrator,Fluke 5100A/B,4711,2025-01-10,2026-01-10,K-17,Cal Lab Nord,0.005,5e-6,1,1.5,1\n"
               + "generator,Tektronix SG 5030,B7,2025-01-10,,K-18,Cal Lab Nord,,,2.5,,\n");
    // Closing writes out the buffered lines; the import opens the file by its name and would
    // otherwise find it incomplete.
    good.close();
    QFile bad(dir.filePath("bad.csv"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The first entry is valid and the second is not. If lines were stored as they are read, this
    // generator would turn up in the register as a third standard.
    bad.write(kHead + "generator,Tektronix SG 5030,1,2025-01-10,2026-01-10,K-18,L\nx,M,2,2025-01-10,soon,K,L\n");
    bad.close();

    BenchStation b(QStringLiteral("auto"));
    b.station().app.ReferencesImport = good.fileName();
    b.station().app.ReferencesExport = dir.filePath("out.csv");
    // One call does all three: it imports first, so that both the listing and the exported file
    // show the entries just read.
    ListReferences(b.station());
    EXPECT_FALSE(b.station().app.CommandFailed) << b.view().lines().join('\n').toStdString();
    const QStringList lines = b.view().lines();
    // The two lines before the listing are left out here; the first of them is checked on its own
    // below.
    EXPECT_EQ(lines.mid(2).join('\n'),
              "Register of reference standards: 2 standard(s)\n"
              "calibrator  Fluke 5100A/B  serial 4711  calibrated 2025-01-10  due 2026-01-10  "
              "certificate K-17  by Cal Lab Nord\n"
              "    accuracy DC 0.005 % + 5 µV, frequency 1 ppm, amplitude 1.5 %, flatness 1 %\n"
              "    calibration overdue since 2026-01-10\n"
              "generator  Tektronix SG 5030  serial B7  calibrated 2025-01-10  due -  "
              "certificate K-18  by Cal Lab Nord\n"
              "    accuracy frequency 2.5 ppm\n"
              "    due date not in the register")
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "References: 2 standard(s) imported from " + good.fileName() + ".");
    QFile out(dir.filePath("out.csv"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The export has the writer's own form, not the form of the imported file: 5e-6 becomes
    // 0.000005 and the line ends become CR LF.
    EXPECT_EQ(out.readAll(),
              kAccuracyHead.trimmed() + "\r\n"
                  + "calibrator,Fluke 5100A/B,4711,2025-01-10,2026-01-10,K-17,Cal Lab Nord,0.005,0.000005,1,1.5,1\r\n"
                  + "generator,Tektronix SG 5030,B7,2025-01-10,,K-18,Cal Lab Nord,,,2.5,,\r\n");

    // A new station, so that CommandFailed and the lines shown start afresh; the database is still
    // the one filled above.
    BenchStation again(QStringLiteral("auto"));
    again.station().app.ReferencesImport = bad.fileName();
    ListReferences(again.station());
    EXPECT_TRUE(again.station().app.CommandFailed);
    // A failed import ends the command: its message is the only line, and no listing follows.
    ASSERT_EQ(again.view().lines().size(), 1);
    EXPECT_EQ(again.view().lines()[0], "References: nothing was imported from " + bad.fileName()
                                           + ": line 3: the due date \"soon\" is no date (YYYY-MM-DD)");
    ResultStore store(ResultsDatabaseTarget());
    ReferenceRegister reg(store);
    // The two standards of the first import, untouched by the file that failed.
    EXPECT_EQ(reg.standards()->size(), 2);
}

TEST(Laboratory, KeepsItsSettingsAndTheTemperatureRange)
{
    const QString app = QStringLiteral("Osvanti PV");
    // With nothing stored, the defaults come back. This holds as long as the tests that save a
    // laboratory put the defaults back at their end.
    const Laboratory fresh = Laboratory::load(app);
    EXPECT_EQ(fresh.temperatureLow, 20.0);
    EXPECT_EQ(fresh.temperatureHigh, 30.0);
    EXPECT_TRUE(fresh.name.isEmpty());
    EXPECT_EQ(fresh.decisionRule, DecisionRule::SimpleAcceptance);
    Laboratory lab;
    lab.name = QStringLiteral("Kalibrierlabor Nord");
    lab.address = QStringLiteral("Hafenstr. 3\n24103 Kiel");
    lab.certificatePrefix = QStringLiteral("KLN");
    lab.temperatureLow = 18.0;
    lab.temperatureHigh = 28.0;
    lab.decisionRule = DecisionRule::GuardedAcceptance;
    lab.save(app);
    // The rule is stored by its name, so the order of the enumeration can change without giving a
    // stored setting another meaning.
    EXPECT_EQ(GetSetting(app, QStringLiteral("Laboratory"), QStringLiteral("DecisionRule")), "guarded acceptance");
    // Loaded before the loop below overwrites the stored rule; the later checks on back refer to
    // this state.
    const Laboratory back = Laboratory::load(app);
    EXPECT_EQ(back.decisionRule, DecisionRule::GuardedAcceptance);
    // Every rule the dialog offers is kept by its name.
    for (const DecisionRuleChoice &choice : DecisionRuleChoices()) {
        Laboratory chosen = lab;
        chosen.decisionRule = choice.rule;
        chosen.save(app);
        EXPECT_EQ(GetSetting(app, QStringLiteral("Laboratory"), QStringLiteral("DecisionRule")), QLatin1String(choice.name));
        EXPECT_EQ(Laboratory::load(app).decisionRule, choice.rule);
    }
    EXPECT_EQ(DecisionRuleName(DecisionRule::GuardedAtRisk), "guarded acceptance at 2 % risk");
    lab.save(app);
    EXPECT_EQ(back.name, lab.name);
    EXPECT_EQ(back.address, lab.address);
    EXPECT_EQ(back.certificatePrefix, "KLN");
    EXPECT_EQ(back.temperatureLow, 18.0);
    // Both limits belong to the range: 18.0 and 28.0 pass, 17.9 does not. A temperature that was
    // not measured is no problem either.
    const struct
    {
        std::optional<double> celsius;
        bool problem;
    } readings[] = {{std::nullopt, false}, {18.0, false}, {28.0, false}, {17.9, true}, {31.0, true}};
    for (const auto &r : readings)
        EXPECT_EQ(back.temperatureProblem(r.celsius).isEmpty(), !r.problem) << r.celsius.value_or(-1);
    EXPECT_EQ(back.temperatureProblem(31.0),
              "The ambient temperature of 31.0 °C is outside the range the verification is valid in (18.0 °C to 28.0 °C).");
    // A range the wrong way round in the file is no range: the default stands.
    SaveSetting(app, QStringLiteral("Laboratory"), QStringLiteral("TemperatureLow"), QStringLiteral("35"));
    // 35 stands against the stored upper limit of 28.
    EXPECT_EQ(Laboratory::load(app).temperatureLow, 20.0);
    // A rule the program does not know is none: the default stands.
    SaveSetting(app, QStringLiteral("Laboratory"), QStringLiteral("DecisionRule"), QStringLiteral("shared risk"));
    EXPECT_EQ(Laboratory::load(app).decisionRule, DecisionRule::SimpleAcceptance);
    // Puts the defaults back, since the settings outlast this test and others read them.
    Laboratory().save(app);
}

TEST(LaboratoryDialogTest, KeepsWhatWasEnteredInTheSettingsAndTheStation)
{
    BenchStation b(QStringLiteral("manual"));
    // Set before the dialog is made, because the dialog takes what it shows from the station when
    // it is constructed.
    b.station().lab.decisionRule = DecisionRule::GuardedAcceptance;
    LaboratoryDialog dialog(b.station());
    // Shown as stored.
    EXPECT_EQ(dialog.DecisionRuleBox->currentText(), "Guarded acceptance (w = U)");
    dialog.LabName->setText(QStringLiteral("  Kalibrierlabor Nord "));
    dialog.LabAddress->setPlainText(QStringLiteral("Hafenstr. 3\n24103 Kiel"));
    dialog.SignatoryName->setText(QStringLiteral("Dr. A. Berg"));
    // Entered the wrong way round on purpose: accept() swaps the limits and keeps 19 to 25.
    // Laboratory::load() treats such a pair differently and falls back to the default.
    dialog.TemperatureLow->setValue(25.0);
    dialog.TemperatureHigh->setValue(19.0);
    dialog.DecisionRuleBox->setCurrentText(QStringLiteral("Simple acceptance"));
    dialog.accept();
    EXPECT_EQ(b.station().lab.name, "Kalibrierlabor Nord");
    EXPECT_EQ(b.station().lab.decisionRule, DecisionRule::SimpleAcceptance);
    EXPECT_EQ(b.station().lab.temperatureLow, 19.0);
    EXPECT_EQ(b.station().lab.temperatureHigh, 25.0);
    // Read from the settings and not from the station: accept() has to update both, or the entries
    // would be lost at the next start.
    const Laboratory saved = Laboratory::load(QStringLiteral("Osvanti PV"));
    EXPECT_EQ(saved.address, "Hafenstr. 3\n24103 Kiel");
    EXPECT_EQ(saved.signatoryName, "Dr. A. Berg");
    EXPECT_EQ(saved.decisionRule, DecisionRule::SimpleAcceptance);
    // Changed in the station alone, while the settings still hold simple acceptance. A dialog
    // accepted without a touch must write the station's rule and not reset it to the first choice
    // in its box.
    b.station().lab.decisionRule = DecisionRule::GuardedAcceptance;
    LaboratoryDialog again(b.station());
    again.accept();
    EXPECT_EQ(Laboratory::load(QStringLiteral("Osvanti PV")).decisionRule, DecisionRule::GuardedAcceptance);
    Laboratory().save(QStringLiteral("Osvanti PV"));
}

TEST_F(Register, TheDialogNamesABadLineAndSavesNothing)
{
    BenchStation b(QStringLiteral("manual"));
    ReferenceStandardsDialog dialog(b.station());
    // This show() takes a list and fills the table; it does not open the window.
    dialog.show({standard("calibrator", "Fluke 5100A/B", "4711", QDate(2027, 1, 1), "C-1", kCalibratorAccuracy)});
    dialog.StandardList->insertRow(1);
    // Fills the first seven columns. The accuracy cells of this row get no item at all, and the
    // dialog has to read them as empty.
    const QStringList cells{"generator", "Tektronix SG 5030", "9", "2026-01-01", "next year", "K", "L"};
    for (int c = 0; c < cells.size(); ++c)
        dialog.StandardList->setItem(1, c, new QTableWidgetItem(cells[c]));
    dialog.accept();
    EXPECT_EQ(dialog.Problem->text(), "Nothing was saved: line 2: the due date \"next year\" is no date (YYYY-MM-DD)");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.StandardList->item(1, 4)->setText("2027-01-01");
    // An accuracy is said by its line and its column's title, and its cell is chosen.
    dialog.StandardList->setItem(1, 8, new QTableWidgetItem("-5e-6"));
    dialog.accept();
    EXPECT_EQ(dialog.Problem->text(),
              "Nothing was saved: line 2, column \"DC floor (V)\": \"-5e-6\" is no accuracy (a "
              "number, 0 or more; empty where none was entered)");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The choice of the cell leads the user to the mistake; row 1 and column 8 are the ones named
    // in the message.
    EXPECT_EQ(dialog.StandardList->currentRow(), 1);
    EXPECT_EQ(dialog.StandardList->currentColumn(), 8);
    dialog.StandardList->item(1, 8)->setText("5e-6");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << dialog.Problem->text().toStdString();
    // Reads the database through a store of its own, so the check covers what was saved and not
    // what the dialog still holds.
    ResultStore store(ResultsDatabaseTarget());
    ReferenceRegister reg(store);
    const auto kept = reg.standards();
    ASSERT_EQ(kept->size(), 2);
    EXPECT_EQ((*kept)[0].accuracy, kCalibratorAccuracy);
    // Just the floor was entered; the cells left empty come back as not entered and not as 0.
    EXPECT_EQ((*kept)[1].accuracy, (StandardAccuracy{std::nullopt, 5e-6, std::nullopt, std::nullopt, std::nullopt}));
}

TEST_F(Register, TheDialogsOkKeepsWhatAnotherBenchAddedAndWritesNothingOverARegisterItCouldNotRead)
{
    BenchStation b(QStringLiteral("manual"));
    {
        ResultStore store(ResultsDatabaseTarget());
        ReferenceRegister reg(store);
        ASSERT_TRUE(reg.replace({standard("calibrator", "Fluke 5100A/B", "4711", QDate(2027, 1, 1)),
                                 standard("generator", "Tektronix SG 5030", "9", QDate(2027, 1, 1))}));
    }
    // Reads the register now, with two entries; it cannot know of the one added next.
    ReferenceStandardsDialog dialog(b.station());
    // Another bench sharing the database adds a standard while this dialog is open.
    {
        ResultStore store(ResultsDatabaseTarget());
        ReferenceRegister reg(store);
        ASSERT_TRUE(reg.merge({standard("attenuator", "Tektronix AT 5010", "B011", QDate(2027, 1, 1))}));
    }
    // What OK has to carry over is this removal. Writing the table as the whole register would
    // also delete the attenuator, which the dialog has not seen.
    dialog.StandardList->removeRow(1);   // the generator
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.Problem->text().toStdString();
    ResultStore store(ResultsDatabaseTarget());
    ReferenceRegister reg(store);
    const auto standards = reg.standards();
    ASSERT_TRUE(standards);
    QStringList kept;
    for (const RecordStandard &s : *standards)
        kept.append(s.makeModel);
    EXPECT_EQ(kept, (QStringList{"Fluke 5100A/B", "Tektronix AT 5010"}));

    // A database that cannot be reached: the dialog opens empty, and its OK writes nothing.
    SaveSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("ResultsDatabase"),
                QStringLiteral("postgresql://nobody@127.0.0.1:1/none"));
    // The dialog is constructed while the setting names a server that does not answer, so its
    // reading of the register fails.
    ReferenceStandardsDialog unread(b.station());
    // Cleared before accept(), so the database can be reached again by then. The refusal must
    // therefore come from the failed reading at the start: saving the empty table would wipe the
    // register.
    SaveSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("ResultsDatabase"), {});
    EXPECT_EQ(unread.StandardList->rowCount(), 0);
    unread.accept();
    EXPECT_EQ(unread.result(), QDialog::Rejected);
    EXPECT_TRUE(unread.Problem->text().contains("nothing is written over it")) << unread.Problem->text().toStdString();
    // The store opened earlier still points to the first database and finds both entries
    // unchanged.
    EXPECT_EQ(reg.standards()->size(), 2);
}

TEST_F(Register, BothDialogsAreNamedAndReachedByKeyboard)
{
    BenchStation b(QStringLiteral("manual"));
    LaboratoryDialog lab(b.station());
    ReferenceStandardsDialog standards(b.station());
    // Gives the table a row, so there is a cell to edit further down.
    standards.show({standard("calibrator", "Fluke 5100A/B", "4711", QDate(2027, 1, 1), "C-1", kCalibratorAccuracy)});
    for (QDialog *dialog : std::initializer_list<QDialog *>{&lab, &standards}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        // The base class is named because ReferenceStandardsDialog has a show() of its own that
        // takes a list and hides this one.
        dialog->QDialog::show();
        dialog->activateWindow();
        // Lets the window appear and take the focus before the tab order is followed.
        QApplication::processEvents();
        EXPECT_EQ(KeyboardAndNames::unnamedControls(dialog).join(QStringLiteral("; ")).toStdString(), "");
        EXPECT_EQ(KeyboardAndNames::unreachedByTab(dialog).join(QStringLiteral("; ")).toStdString(), "");
        // The ampersand in a button's text marks its access key, so each push button has to
        // contain one.
        for (const QPushButton *button : dialog->findChildren<QPushButton *>())
            EXPECT_TRUE(button->text().contains(QLatin1Char('&'))) << button->text().toStdString();
        dialog->hide();
    }
    // Enter in the table edits its cell; it does not press OK.
    standards.QDialog::show();
    standards.StandardList->setFocus();
    standards.StandardList->setCurrentCell(0, 2);
    // Sent straight to the table. A dialog takes an Enter that its focused widget leaves unhandled
    // as a press of the default button, which would close it here.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(standards.StandardList, &enter);
    QApplication::processEvents();
    EXPECT_TRUE(standards.isVisible());
    EXPECT_EQ(standards.result(), 0);
    // The line edit inside the table is the cell's editor, which shows that the key was used and
    // not just swallowed.
    EXPECT_FALSE(standards.StandardList->findChildren<QLineEdit *>().isEmpty());
    standards.hide();
    // The rule's label carries its access key (and names the box to a screen reader on Linux, where a box's
    // own name is its current text).
    QStringList labels;
    for (const QLabel *label : lab.findChildren<QLabel *>())
        if (label->buddy() == lab.DecisionRuleBox)
            labels.append(label->text());
    // Compares the whole list, so exactly one label may belong to the box.
    EXPECT_EQ(labels, QStringList{"&Decision rule:"});
}

TEST(CalibrationDetailsDialogTest, EveryControlNamedReachedByTabAndEachLabelsKeyReachesAControl)
{
    CalibrationDetails details;
    CalibrationDetailsDialog dialog(details, QDate(2027, 1, 5));
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(KeyboardAndNames::unnamedControls(&dialog).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(KeyboardAndNames::unreachedByTab(&dialog).join(QStringLiteral("; ")).toStdString(), "");
    // An access key on a label moves the focus to its buddy: one that can take it (a field left unticked
    // cannot, its tick can).
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        // Labels without an access key are plain text and need no control to lead to.
        if (!label->text().contains(QLatin1Char('&')))
            continue;
        SCOPED_TRACE(label->text().toStdString());
        // Ends the test if the label has no buddy, since the next checks dereference it.
        ASSERT_NE(label->buddy(), nullptr);
        EXPECT_TRUE(label->buddy()->isEnabled());
        EXPECT_TRUE(label->buddy()->focusPolicy() & Qt::TabFocus);
    }
    for (QAbstractButton *button : dialog.findChildren<QPushButton *>())
        EXPECT_TRUE(button->text().contains(QLatin1Char('&'))) << button->text().toStdString();
}

TEST(CalibrationDetailsDialogTest, ATemperatureOutOfRangeIsOfferedForCorrectionAndStatedWhenNot)
{
    SimStation sim;
    Station &station = sim.station();
    // Set here so that the range in the expected message does not depend on stored settings.
    station.lab.temperatureLow = 20.0;
    station.lab.temperatureHigh = 30.0;
    CalibrationDetails details;
    details.temperature = 35.0;
    CalibrationDetailsDialog dialog(details, QDate(2027, 1, 5));
    // The dialog knows neither the range nor the operator; accept() hands the temperature to this
    // function, which asks if it is out of range.
    dialog.setTemperatureCorrection([&station](double celsius) { return OfferTemperatureCorrection(station, celsius); });
    dialog.show();

    // Yes: the dialog stays open on the temperature, nothing is kept yet.
    sim.op().queueAnswer(MessageFlags::Yes);
    dialog.accept();
    ASSERT_EQ(sim.op().questions().size(), 1);
    EXPECT_EQ(sim.op().questions().front().text,
              "The ambient temperature of 35.0 °C is outside the range the verification is valid in (20.0 °C to 30.0 °C)."
              "\nDo you want to correct it ?");
    EXPECT_EQ(sim.op().questions().front().flags, MessageFlags::YesNo | MessageFlags::Exclamation);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(details.temperature, 35.0);

    // Corrected: taken without a question.
    dialog.Temperature->setValue(24.0);
    dialog.accept();
    // Still the one question from before: 24.0 lies within 20 to 30.
    EXPECT_EQ(sim.op().questions().size(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(details.temperature, 24.0);

    // No: stated as entered, and not said again before the run.
    CalibrationDetailsDialog again(details, QDate(2027, 1, 5));
    again.setTemperatureCorrection([&station](double celsius) { return OfferTemperatureCorrection(station, celsius); });
    again.Temperature->setValue(31.0);
    sim.op().queueAnswer(MessageFlags::No);
    again.accept();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(details.temperature, 31.0);
    // The value that was accepted is remembered, so the same temperature need not be brought up
    // again when the run starts.
    EXPECT_EQ(station.app.TemperatureProblemSaid, 31.0);
}

TEST(CalibrationDetailsDialogTest, StatesWhatWasEnteredAndNothingThatWasNot)
{
    CalibrationDetails details;
    details.customerName = QStringLiteral("from the command line");
    CalibrationDetailsDialog dialog(details, QDate(2027, 1, 5));
    EXPECT_EQ(dialog.CustomerName->text(), "from the command line");
    // No date received given: the day offered is the station's today.
    EXPECT_FALSE(dialog.ReceivedGiven->isChecked());
    // A date field cannot be empty, so the tick beside it tells whether the date counts.
    EXPECT_EQ(dialog.Received->date(), QDate(2027, 1, 5));
    EXPECT_FALSE(dialog.TemperatureGiven->isChecked());
    EXPECT_FALSE(dialog.Temperature->isEnabled());
    dialog.CustomerName->setText(QStringLiteral(" Nordwerft GmbH "));
    dialog.ReceivedGiven->setChecked(true);
    dialog.Received->setDate(QDate(2026, 3, 10));
    dialog.TemperatureGiven->setChecked(true);
    EXPECT_TRUE(dialog.Temperature->isEnabled());
    dialog.Temperature->setValue(31.5);
    dialog.accept();
    // Blanks around the name are removed when it is taken over.
    EXPECT_EQ(details.customerName, "Nordwerft GmbH");
    EXPECT_EQ(details.received, QDate(2026, 3, 10));
    // Taken without a question although it is above 30: no correction function was set on this
    // dialog.
    EXPECT_EQ(details.temperature, 31.5);
    // Left unticked: not stated, whatever its box shows.
    EXPECT_FALSE(details.humidity);
    // The caller's details stay empty here, so a field that was not filled in does not turn up as
    // a statement.
    EXPECT_TRUE(details.condition.isEmpty());
}

} // namespace
