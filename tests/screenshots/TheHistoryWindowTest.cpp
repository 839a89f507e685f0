// View / History under a real window manager: three yearly runs of one scope, its CH2 offset drifting
// towards the limit, the newest run's rows with the drifting one marked and its trend drawn. Run by
// ScreenshotTest on a display of its own, at each scale; the picture is the README's.
#include "WindowProbe.h"

#include "results/RunRecording.h"
#include "results/RunResults.h"
#include "program/ui/MainForm.h"
#include "core/ui/WindowGuard.h"
#include "results/ResultStore.h"
#include "results/ui/HistoryForm.h"
#include "support/StartedBench.h"
#include "verification/ProcedureRegistry.h"

#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QTableWidget>

namespace {

const QString kSerial = QStringLiteral("B010425");
// The offset test, and CH2's offset error in each year: 30, 60 and 85 % of the first row's 5 mV.
constexpr int kOffsetTest = 1;
const char *const kDrift[] = {"0.0015", "0.0030", "0.00425"};

// One yearly run of the offset test on the full bench, stored as the program's end stores it.
void storeYearlyRun(int yearsAgo, const char *ch2OffsetError)
{
    StartedBench t(QStringLiteral("auto"), 6, [ch2OffsetError](BenchProfile &p) {
        p.set("Scope", "CH2.OffsetError", ch2OffsetError);
    });
    Station &station = t.b.station();
    RegisterTests(station);
    station.results.record().serial = kSerial;
    station.results.record().operatorName = QStringLiteral("M. Okafor");
    station.tests.TestProcedures[kOffsetTest](station);
    RecordFinish(station);
    RunRecord record = station.results.record();
    record.start = record.start.addYears(-yearsAgo);
    record.end = record.end.addYears(-yearsAgo);
    ResultStore store(ResultsDatabaseTarget());
    ASSERT_EQ(store.store(record), ResultStore::Outcome::Stored) << store.error().toStdString();
}

TEST(ScreenshotWindows, TheHistoryWindowShowsTheDriftOfAScope)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "run by ScreenshotTest on its own display";
    for (int year = 0; year < 3; ++year)
        storeYearlyRun(2 - year, kDrift[year]);

    WindowGuard guard;
    QCoreApplication::instance()->installEventFilter(&guard);
    const auto uninstall = qScopeGuard([&guard] { QCoreApplication::instance()->removeEventFilter(&guard); });
    StartedBench t(QStringLiteral("auto"), 6);
    Station &station = t.b.station();
    station.results.record().serial = kSerial;
    MainForm form;
    station.setView(&form);
    form.setScopeLabel(QStringLiteral("TDS 420A, F/W: v1.0"));
    form.setTitle(station.app.MainCaption);
    ASSERT_TRUE(showFramed(&form));

    HistoryForm *history = HistoryForm::open(station, &form);
    ASSERT_TRUE(waitUntil([history] { return frameOf(history).has_value(); }, 20000));
    settle(300);
    ASSERT_EQ(history->RunList->rowCount(), 3);
    history->RunList->setCurrentCell(0, 0);
    // The newest run's most used row is CH2's first, marked.
    int drifting = -1;
    QString rows;
    for (int row = 0; row < history->RowList->rowCount(); ++row) {
        for (int column = 0; column < history->RowList->columnCount(); ++column)
            rows += history->RowList->item(row, column)->text() + QLatin1Char('|');
        rows += QLatin1Char('\n');
        if (history->RowList->item(row, 1)->text().startsWith(QLatin1String("CH 2"))
            && history->RowList->item(row, 6)->text().endsWith(QLatin1Char('!')))
            drifting = row;
    }
    ASSERT_GE(drifting, 0) << rows.toStdString();
    history->RowList->setCurrentCell(drifting, 0);
    settle(500);
    QLineSeries *measured = nullptr;
    for (QAbstractSeries *series : history->TrendChart->chart()->series())
        if (series->name() == QLatin1String("Measured"))
            measured = qobject_cast<QLineSeries *>(series);
    ASSERT_NE(measured, nullptr);
    EXPECT_EQ(measured->points().size(), 3);

    expectWholeTitle(history, QStringLiteral("history"));
    EXPECT_TRUE(onScreen(history, form.screen()->availableGeometry()));
    expectCentredOver(history, &form, QStringLiteral("history window"));
    saveShot(history, QStringLiteral("history"));
    history->close();
}

} // namespace
