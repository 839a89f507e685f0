// View / History as a widget (offscreen): the runs newest first, a run's rows with their margins and
// the marked ones, the trend chart's points as stored, and the CSV of the table shown.
#include "core/DataFolders.h"
#include "results/RunResults.h"
#include "results/ResultStore.h"
#include "results/SampleRecord.h"
#include "results/ui/HistoryForm.h"
#include "support/SimStation.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class HistoryFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three yearly runs; the CH1 reading drifts to 85 % of its tolerance in the newest.
        const double ch1[] = {1.001, 1.005, 1.0085};
        ResultStore store(ResultsDatabaseTarget());
        for (int year = 0; year < 3; ++year) {
            RunRecord r = sampleRecord();
            r.start = r.start.addDays(365 * year);
            r.operatorName = QStringLiteral("Op%1").arg(year);
            r.tests[0].measurements[0].measured = ch1[year];
            runs.append(r);
            ASSERT_EQ(store.store(r), ResultStore::Outcome::Stored);
        }
        sim.station().results.record().serial = runs[0].scopeSerial;
    }
    void TearDown() override { QDir(DataFolder()).removeRecursively(); }

    SimStation sim;
    QList<RunRecord> runs;
};

QStringList rowTexts(const QTableWidget *table, int row)
{
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c)
        cells.append(table->item(row, c) ? table->item(row, c)->text() : QString());
    return cells;
}

TEST_F(HistoryFormTest, RunsRowsMarginsTrendAndCsv)
{
    HistoryForm form(sim.station());
    EXPECT_FALSE(form.Problem->isVisible());
    ASSERT_EQ(form.RunList->rowCount(), 3);
    EXPECT_EQ(form.RunList->item(0, 1)->text(), "Op2");   // newest first
    EXPECT_EQ(form.RunList->item(2, 1)->text(), "Op0");
    EXPECT_EQ(form.RunList->item(0, 3)->text(), "Full Sequence Failed");

    form.RunList->setCurrentCell(0, 0);
    ASSERT_EQ(form.RowList->rowCount(), 3);
    EXPECT_EQ(rowTexts(form.RowList, 0),
              (QStringList{"Offset Accuracy", "CH1 1 mV/div", "0.99", "1.01", "1.0085", "V", "85 !", "PASS"}));
    EXPECT_EQ(rowTexts(form.RowList, 1).value(6), "200 !");
    EXPECT_EQ(rowTexts(form.RowList, 2).value(6), "");
    // The marked rows stand out; an unmarked one does not.
    EXPECT_NE(form.RowList->item(0, 0)->background(), form.RowList->item(2, 0)->background());

    form.RowList->setCurrentCell(0, 0);
    QLineSeries *measured = nullptr;
    QAreaSeries *band = nullptr;
    for (QAbstractSeries *s : form.TrendChart->chart()->series()) {
        if (s->name() == "Measured")
            measured = qobject_cast<QLineSeries *>(s);
        if (s->name() == "Limits")
            band = qobject_cast<QAreaSeries *>(s);
    }
    ASSERT_NE(measured, nullptr);
    ASSERT_NE(band, nullptr);
    const QList<QPointF> points = measured->points();
    ASSERT_EQ(points.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(points[i].x(), static_cast<qreal>(runs[i].start.toMSecsSinceEpoch()));
        EXPECT_EQ(points[i].y(), *runs[i].tests[0].measurements[0].measured);
    }
    ASSERT_EQ(band->upperSeries()->points().size(), 3);
    EXPECT_EQ(band->upperSeries()->points()[0].y(), 1.01);
    EXPECT_EQ(band->lowerSeries()->points()[2].y(), 0.99);

    QTemporaryDir dir;
    sim.platform().queueSaveFile(dir.filePath("rows.csv"));
    form.ExportCsv->click();
    QFile csv(dir.filePath("rows.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Test,Row,Low,High,Measured,Unit,Used %,Verdict");
    EXPECT_EQ(lines[1], "Offset Accuracy,CH1 1 mV/div,0.99,1.01,1.0085,V,85 !,PASS");
    EXPECT_EQ(lines[3], "Offset Accuracy,CH3 1 mV/div,0.99,,,V,,????");
}

TEST_F(HistoryFormTest, AScopeWithoutRunsSaysSo)
{
    sim.station().results.record().serial = QStringLiteral("NOSUCH");
    HistoryForm form(sim.station());
    EXPECT_EQ(form.RunList->rowCount(), 0);
    EXPECT_EQ(form.Problem->text(), "No run of the scope NOSUCH in the results database.");
    EXPECT_FALSE(form.ExportCsv->isEnabled());
}

} // namespace
