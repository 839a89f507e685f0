// The lab's register of reference standards and its settings: the register's CSV form (every line or
// none), the register in the results database, instruments matched to it, the start-up's one box for an
// overdue or unregistered standard, the laboratory's settings, and both dialogs.
#include "core/DataFolders.h"
#include "core/Settings.h"
#include "program/MainProgram.h"
#include "program/ui/CalibrationDetailsDialog.h"
#include "program/ui/LaboratoryDialog.h"
#include "program/ui/ReferenceStandardsDialog.h"
#include "results/ReferenceCheck.h"
#include "results/ReferenceRegister.h"
#include "results/ResultStore.h"
#include "results/RunResults.h"
#include "results/StandardsCsv.h"
#include "support/BenchStation.h"
#include "support/KeyboardAndNames.h"
#include "verification/ProcedureRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

RecordStandard standard(const QString &role, const QString &makeModel, const QString &serial, const QDate &due,
                        const QString &certificate = QStringLiteral("C-1"))
{
    return {role, makeModel, serial, certificate, QStringLiteral("Cal Lab Nord"), due.addYears(-1), due, true};
}

const QByteArray kHead = "role,make_model,serial,calibration_date,due_date,certificate_number,calibrating_laboratory\n";

class Register : public ::testing::Test
{
protected:
    void TearDown() override { QDir(DataFolder()).removeRecursively(); }
};

TEST(StandardsCsv, WritesAndReadsBackTheSameRegister)
{
    const QList<RecordStandard> standards{
        standard("calibrator", "Fluke 5100A/B", "4711", QDate(2027, 1, 31), "DKD-K-12345, 2026-01"),
        standard("generator", "Tektronix SG 5030", "B0\"30\"", QDate(2026, 6, 30)),
        {"", "Tektronix AT 5010", "B011", "", "", QDate(), QDate(), true},
    };
    const QByteArray csv = StandardsCsv::write(standards);
    EXPECT_TRUE(csv.startsWith(kHead.trimmed() + "\r\n")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("\"DKD-K-12345, 2026-01\"")) << csv.toStdString();
    QString error;
    const auto back = StandardsCsv::read(csv, &error);
    ASSERT_TRUE(back) << error.toStdString();
    ASSERT_EQ(back->size(), standards.size());
    for (qsizetype i = 0; i < standards.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*back)[i].makeModel, standards[i].makeModel);
        EXPECT_EQ((*back)[i].serial, standards[i].serial);
        EXPECT_EQ((*back)[i].certificate, standards[i].certificate);
        EXPECT_EQ((*back)[i].calibratingLab, standards[i].calibratingLab);
        EXPECT_EQ((*back)[i].calibrated, standards[i].calibrated);
        EXPECT_EQ((*back)[i].due, standards[i].due);
        EXPECT_TRUE((*back)[i].registered);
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
    EXPECT_FALSE(StandardsCsv::read(QByteArray("\xff\xfe", 2) + kHead, &error));
}

TEST_F(Register, KeepsTheStandardsAndEachStationsChoice)
{
    ResultStore store(ResultsDatabaseTarget());
    ReferenceRegister reg(store);
    ASSERT_TRUE(reg.replace({standard("calibrator", "Fluke 5100A/B", "1", QDate(2027, 1, 1)),
                             standard("calibrator", "Fluke 5100A/B", "2", QDate(2027, 2, 1))}))
        << reg.error().toStdString();
    // An import adds and replaces by make, model and serial; the others stay.
    ASSERT_TRUE(reg.merge({standard("calibrator", "Fluke 5100A/B", "2", QDate(2028, 2, 1), "C-2"),
                           standard("generator", "Tektronix SG 5030", "7", QDate(2027, 3, 1))}));
    const auto standards = reg.standards();
    ASSERT_TRUE(standards);
    ASSERT_EQ(standards->size(), 3);
    EXPECT_EQ((*standards)[1].due, QDate(2028, 2, 1));
    EXPECT_EQ((*standards)[1].certificate, "C-2");
    EXPECT_TRUE(reg.choose("bench7", "Fluke 5100A/B", "2"));
    EXPECT_TRUE(reg.choose("bench7", "Fluke 5100A/B", "1"));
    EXPECT_TRUE(reg.choose("bench8", "Fluke 5100A/B", "2"));
    EXPECT_EQ(reg.choices("bench7")->value("Fluke 5100A/B"), "1");
    EXPECT_EQ(reg.choices("bench8")->value("Fluke 5100A/B"), "2");
    // The dialog's OK writes the register whole.
    ASSERT_TRUE(reg.replace({standard("attenuator", "Tektronix AT 5010", "9", QDate(2027, 1, 1))}));
    EXPECT_EQ(reg.standards()->size(), 1);
}

TEST(MatchStandards, ByModelBySerialAndByTheStationsChoice)
{
    const QList<RecordStandard> registered{
        standard("calibrator", "Fluke 5100A/B", "1", QDate(2027, 1, 1)),
        standard("calibrator", "Fluke 5100A/B", "2", QDate(2027, 1, 1)),
        standard("generator", "Rohde&Schwarz SME03", "832145/011", QDate(2027, 1, 1)),
        standard("attenuator", "Tektronix AT 5010", "B0", QDate(2027, 1, 1)),
    };
    const struct
    {
        const char *name;
        const char *reply;
        QHash<QString, QString> chosen;
        bool registered;
        const char *serial;
    } cases[] = {
        {"tektronix at 5010", "ID TEK/AT5010,V1.0", {}, true, "B0"},
        {"Fluke 5100A/B", "0.!", {}, true, "1"},
        {"Fluke 5100A/B", "0.!", {{"Fluke 5100A/B", "2"}}, true, "2"},
        {"Fluke 5100A/B", "0.!", {{"Fluke 5100A/B", "9"}}, true, "1"},
        {"Rohde&Schwarz SME03", "Rohde&Schwarz,SME03,832145/011,1.13", {}, true, "832145/011"},
        {"Rohde&Schwarz SME03", "Rohde&Schwarz,SME03,999/001,1.13", {}, false, "999/001"},
        {"Tektronix SG 5030", "ID TEK/SG5030,V1.0", {}, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.reply);
        const QList<RecordStandard> matched =
            MatchStandards({{"some role", 3, QLatin1String(c.reply), QLatin1String(c.name)}}, registered, c.chosen);
        ASSERT_EQ(matched.size(), 1);
        EXPECT_EQ(matched[0].registered, c.registered);
        EXPECT_EQ(matched[0].serial, QLatin1String(c.serial));
        EXPECT_EQ(matched[0].role, "some role");
    }
}

TEST_F(Register, AtStartUpAnOverdueOrUnregisteredStandardIsSaidOnceAndTheRunGoesOn)
{
    {
        ResultStore store(ResultsDatabaseTarget());
        ReferenceRegister reg(store);
        ASSERT_TRUE(reg.replace({standard("calibrator", "Fluke 5100A/B", "4711", QDate::currentDate().addDays(-1)),
                                 standard("attenuator", "Tektronix AT 5010", "B1", QDate::currentDate().addYears(1))}));
    }
    BenchStation b(QStringLiteral("auto"));
    RegisterTests(b.station());
    FormLoad(b.station(), {});
    ASSERT_EQ(b.op().questions().size(), 1);
    const QString box = b.op().questions()[0].text;
    EXPECT_EQ(b.op().questions()[0].title, "Reference Standards");
    EXPECT_TRUE(box.contains("calibrator Fluke 5100A/B serial 4711: calibration overdue since "
                             + QDate::currentDate().addDays(-1).toString(Qt::ISODate)))
        << box.toStdString();
    EXPECT_TRUE(box.contains("generator Tektronix SG 5030: not in the register of reference standards")) << box.toStdString();
    EXPECT_FALSE(box.contains("AT 5010")) << box.toStdString();
    const RunRecord &r = b.station().results.record();
    ASSERT_EQ(r.standards.size(), r.instruments.size());
    for (const RecordStandard &s : r.standards)
        if (s.makeModel == "Tektronix AT 5010") {
            EXPECT_TRUE(s.registered);
            EXPECT_EQ(s.serial, "B1");
        }
    // The run goes on: a test runs after it.
    b.op().queueAnswer(6);
    FormActivate(b.station());
    b.station().tests.TestProcedures[1](b.station());
    EXPECT_EQ(r.tests.size(), 1);
}

TEST_F(Register, WithoutARegisterTheStartUpAsksNothing)
{
    BenchStation b(QStringLiteral("auto"));
    FormLoad(b.station(), {});
    EXPECT_TRUE(b.op().questions().isEmpty());
    for (const RecordStandard &s : b.station().results.record().standards)
        EXPECT_FALSE(s.registered);
}

TEST_F(Register, TheConsoleImportsListsAndExportsItAndABadFileImportsNothing)
{
    QTemporaryDir dir;
    QFile good(dir.filePath("good.csv"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write(kHead + "calibrator,Fluke 5100A/B,4711,2025-01-10,2026-01-10,K-17,Cal Lab Nord\n");
    good.close();
    QFile bad(dir.filePath("bad.csv"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(kHead + "generator,Tektronix SG 5030,1,2025-01-10,2026-01-10,K-18,L\nx,M,2,2025-01-10,soon,K,L\n");
    bad.close();

    BenchStation b(QStringLiteral("auto"));
    b.station().app.ReferencesImport = good.fileName();
    b.station().app.ReferencesExport = dir.filePath("out.csv");
    ListReferences(b.station());
    EXPECT_FALSE(b.station().app.CommandFailed) << b.view().lines().join('\n').toStdString();
    const QStringList lines = b.view().lines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "References: 1 standard(s) imported from " + good.fileName() + ".");
    EXPECT_EQ(lines[2], "Register of reference standards: 1 standard(s)");
    EXPECT_EQ(lines[3], "calibrator  Fluke 5100A/B  serial 4711  calibrated 2025-01-10  due 2026-01-10  certificate K-17  "
                        "by Cal Lab Nord");
    EXPECT_EQ(lines[4], "    calibration overdue since 2026-01-10");
    QFile out(dir.filePath("out.csv"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "role,make_model,serial,calibration_date,due_date,certificate_number,calibrating_laboratory\r\n"
                             "calibrator,Fluke 5100A/B,4711,2025-01-10,2026-01-10,K-17,Cal Lab Nord\r\n");

    BenchStation again(QStringLiteral("auto"));
    again.station().app.ReferencesImport = bad.fileName();
    ListReferences(again.station());
    EXPECT_TRUE(again.station().app.CommandFailed);
    ASSERT_EQ(again.view().lines().size(), 1);
    EXPECT_EQ(again.view().lines()[0], "References: nothing was imported from " + bad.fileName()
                                           + ": line 3: the due date \"soon\" is no date (YYYY-MM-DD)");
    ResultStore store(ResultsDatabaseTarget());
    ReferenceRegister reg(store);
    EXPECT_EQ(reg.standards()->size(), 1);
}

TEST(Laboratory, KeepsItsSettingsAndTheTemperatureRange)
{
    const QString app = QStringLiteral("Osvanti PV");
    const Laboratory fresh = Laboratory::load(app);
    EXPECT_EQ(fresh.temperatureLow, 20.0);
    EXPECT_EQ(fresh.temperatureHigh, 30.0);
    EXPECT_TRUE(fresh.name.isEmpty());
    Laboratory lab;
    lab.name = QStringLiteral("Kalibrierlabor Nord");
    lab.address = QStringLiteral("Hafenstr. 3\n24103 Kiel");
    lab.certificatePrefix = QStringLiteral("KLN");
    lab.temperatureLow = 18.0;
    lab.temperatureHigh = 28.0;
    lab.save(app);
    const Laboratory back = Laboratory::load(app);
    EXPECT_EQ(back.name, lab.name);
    EXPECT_EQ(back.address, lab.address);
    EXPECT_EQ(back.certificatePrefix, "KLN");
    EXPECT_EQ(back.temperatureLow, 18.0);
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
    EXPECT_EQ(Laboratory::load(app).temperatureLow, 20.0);
    Laboratory().save(app);
}

TEST(LaboratoryDialogTest, KeepsWhatWasEnteredInTheSettingsAndTheStation)
{
    BenchStation b(QStringLiteral("manual"));
    LaboratoryDialog dialog(b.station());
    dialog.LabName->setText(QStringLiteral("  Kalibrierlabor Nord "));
    dialog.LabAddress->setPlainText(QStringLiteral("Hafenstr. 3\n24103 Kiel"));
    dialog.SignatoryName->setText(QStringLiteral("Dr. A. Berg"));
    dialog.TemperatureLow->setValue(25.0);
    dialog.TemperatureHigh->setValue(19.0);
    dialog.accept();
    EXPECT_EQ(b.station().lab.name, "Kalibrierlabor Nord");
    EXPECT_EQ(b.station().lab.temperatureLow, 19.0);
    EXPECT_EQ(b.station().lab.temperatureHigh, 25.0);
    const Laboratory saved = Laboratory::load(QStringLiteral("Osvanti PV"));
    EXPECT_EQ(saved.address, "Hafenstr. 3\n24103 Kiel");
    EXPECT_EQ(saved.signatoryName, "Dr. A. Berg");
    Laboratory().save(QStringLiteral("Osvanti PV"));
}

TEST_F(Register, TheDialogNamesABadLineAndSavesNothing)
{
    BenchStation b(QStringLiteral("manual"));
    ReferenceStandardsDialog dialog(b.station());
    dialog.show({standard("calibrator", "Fluke 5100A/B", "4711", QDate(2027, 1, 1))});
    dialog.StandardList->insertRow(1);
    const QStringList cells{"generator", "Tektronix SG 5030", "9", "2026-01-01", "next year", "K", "L"};
    for (int c = 0; c < cells.size(); ++c)
        dialog.StandardList->setItem(1, c, new QTableWidgetItem(cells[c]));
    dialog.accept();
    EXPECT_EQ(dialog.Problem->text(), "Nothing was saved: line 2: the due date \"next year\" is no date (YYYY-MM-DD)");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.StandardList->item(1, 4)->setText("2027-01-01");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << dialog.Problem->text().toStdString();
    ResultStore store(ResultsDatabaseTarget());
    ReferenceRegister reg(store);
    EXPECT_EQ(reg.standards()->size(), 2);
}

TEST(CalibrationDetailsDialogTest, EveryControlNamedReachedByTabAndEachLabelsKeyReachesAControl)
{
    CalibrationDetails details;
    CalibrationDetailsDialog dialog(details);
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(KeyboardAndNames::unnamedControls(&dialog).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(KeyboardAndNames::unreachedByTab(&dialog).join(QStringLiteral("; ")).toStdString(), "");
    // An access key on a label moves the focus to its buddy: one that can take it (a field left unticked
    // cannot, its tick can).
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        if (!label->text().contains(QLatin1Char('&')))
            continue;
        SCOPED_TRACE(label->text().toStdString());
        ASSERT_NE(label->buddy(), nullptr);
        EXPECT_TRUE(label->buddy()->isEnabled());
        EXPECT_TRUE(label->buddy()->focusPolicy() & Qt::TabFocus);
    }
    for (QAbstractButton *button : dialog.findChildren<QPushButton *>())
        EXPECT_TRUE(button->text().contains(QLatin1Char('&'))) << button->text().toStdString();
}

TEST(CalibrationDetailsDialogTest, StatesWhatWasEnteredAndNothingThatWasNot)
{
    CalibrationDetails details;
    details.customerName = QStringLiteral("from the command line");
    CalibrationDetailsDialog dialog(details);
    EXPECT_EQ(dialog.CustomerName->text(), "from the command line");
    EXPECT_FALSE(dialog.TemperatureGiven->isChecked());
    EXPECT_FALSE(dialog.Temperature->isEnabled());
    dialog.CustomerName->setText(QStringLiteral(" Nordwerft GmbH "));
    dialog.ReceivedGiven->setChecked(true);
    dialog.Received->setDate(QDate(2026, 3, 10));
    dialog.TemperatureGiven->setChecked(true);
    EXPECT_TRUE(dialog.Temperature->isEnabled());
    dialog.Temperature->setValue(31.5);
    dialog.accept();
    EXPECT_EQ(details.customerName, "Nordwerft GmbH");
    EXPECT_EQ(details.received, QDate(2026, 3, 10));
    EXPECT_EQ(details.temperature, 31.5);
    // Left unticked: not stated, whatever its box shows.
    EXPECT_FALSE(details.humidity);
    EXPECT_TRUE(details.condition.isEmpty());
}

} // namespace
