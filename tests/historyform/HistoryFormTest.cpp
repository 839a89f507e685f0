// View / History as a widget (offscreen): the runs newest first, a run's rows with their margins and
// the marked ones, the trend chart's points as stored, and the CSV of the table shown.
#include "core/DataFolders.h"
#include "results/RunResults.h"
#include "results/ResultStore.h"
#include "results/SampleRecord.h"
#include "results/ui/HistoryForm.h"
#include "results/ui/TrendChartView.h"
#include "support/SimStation.h"

#include <QAccessible>
#include <QAbstractAxis>
#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QKeyEvent>
#include <QScatterSeries>
#include <QValueAxis>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Stores three runs of one scope before each test and points the station's record at that scope.
// Each test builds its own form afterwards, because the form looks for the runs of the serial it
// finds in the record.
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
            // The starts lie 0, 365 and 730 days after the sample's, and the operator names Op0 to
            // Op2 carry the same number, so a table row can be traced back to its run.
            r.start = r.start.addDays(365 * year);
            r.operatorName = QStringLiteral("Op%1").arg(year);
            // The limits are 0.99 and 1.01 around a nominal 1.0, a tolerance of 0.01. The three
            // readings are off by 0.001, 0.005 and 0.0085 and so use 10, 50 and 85 % of it.
            r.tests[0].measurements[0].measured = ch1[year];
            runs.append(r);
            ASSERT_EQ(store.store(r), ResultStore::Outcome::Stored);
        }
        sim.station().results.record().serial = runs[0].scopeSerial;
    }
    // The database lies in the data folder, so removing the folder leaves the next test to begin
    // with its own three runs only.
    void TearDown() override { QDir(DataFolder()).removeRecursively(); }

    SimStation sim;
    // Oldest first, the reverse of the form's list: runs[2] is row 0 there as long as no later run
    // is added.
    QList<RunRecord> runs;
};

// A cell without an item counts as empty text, so the list has one entry for each column and an
// index into it is a column number.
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

    // Choosing a run fills the second table with that run's rows; row 0 is the newest, the one
    // with the 1.0085 reading.
    form.RunList->setCurrentCell(0, 0);
    ASSERT_EQ(form.RowList->rowCount(), 3);
    // Numbers with the unit's prefix and the digits the row shows, as the result lines show them.
    EXPECT_EQ(rowTexts(form.RowList, 0),
              (QStringList{"Offset Accuracy", "CH1 1 mV/div", "990.00 mV", "1.0100 V", "1.0085 V", "85 !", "PASS"}));
    // At 200 % the reading lies twice as far from nominal as the limit allows. The third row has
    // no reading, so there is no share to show and the cell stays empty.
    EXPECT_EQ(rowTexts(form.RowList, 1).value(5), "200 !");
    EXPECT_EQ(rowTexts(form.RowList, 2).value(5), "");
    // The marked rows stand out; an unmarked one does not.
    EXPECT_NE(form.RowList->item(0, 0)->background(), form.RowList->item(2, 0)->background());

    // Choosing a row draws its trend. The series are then looked up by name, so the check doesn't
    // depend on the order in which the chart holds them.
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
        // A date-time axis takes its positions as milliseconds since the epoch. The y values equal
        // the stored ones because values around 1 V need no prefix; smaller ones are scaled, as a
        // later test shows.
        EXPECT_EQ(points[i].x(), static_cast<qreal>(runs[i].start.toMSecsSinceEpoch()));
        EXPECT_EQ(points[i].y(), *runs[i].tests[0].measurements[0].measured);
    }
    // The limits form a band with one point per run on each edge, so limits that change between
    // runs can be followed along with the readings.
    ASSERT_EQ(band->upperSeries()->points().size(), 3);
    EXPECT_EQ(band->upperSeries()->points()[0].y(), 1.01);
    EXPECT_EQ(band->lowerSeries()->points()[2].y(), 0.99);

    QTemporaryDir dir;
    // The file name has to be queued before the click, which asks for it at once.
    sim.platform().queueSaveFile(dir.filePath("rows.csv"));
    form.ExportCsv->click();
    QFile csv(dir.filePath("rows.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Rows end in CR LF. The empty piece after the last one is skipped, which leaves the header
    // and three rows.
    const QStringList lines = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // Numbers plain, the margin warning in a column of its own.
    EXPECT_EQ(lines[0], "Test,Row,Low,High,Measured,Unit,Used %,Warning,Verdict");
    EXPECT_EQ(lines[1], "Offset Accuracy,CH1 1 mV/div,0.99,1.01,1.0085,V,85,!,PASS");
    // A value that is missing leaves its field empty but keeps its comma, so the columns stay in
    // line: here High, Measured, Used % and Warning are all blank.
    EXPECT_EQ(lines[3], "Offset Accuracy,CH3 1 mV/div,0.99,,,V,,,????");
}

// Sends a press and a release to the widget that has the focus when the call begins. If the press
// moves the focus, the release still goes to the first widget. A window must be active, as there
// is no focus widget otherwise; the ASSERT then ends this helper only, not the calling test.
void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
}

// Gives the first series of that name, or nullptr, so callers check the result before using it.
QAbstractSeries *seriesNamed(QChart *chart, const QString &name)
{
    for (QAbstractSeries *s : chart->series())
        if (s->name() == name)
            return s;
    return nullptr;
}

TEST_F(HistoryFormTest, ByKeyboardAloneTheRunsTheRowsAndTheChart)
{
    HistoryForm form(sim.station());
    form.show();
    // Keyboard focus exists only in an active window, and activation may take effect through
    // events, so these are processed before the focus is set and checked.
    form.activateWindow();
    QApplication::processEvents();
    form.RunList->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), form.RunList);
    // Set if any key below presses the export button, which a dialog could do on Enter.
    bool exported = false;
    QObject::connect(form.ExportCsv, &QPushButton::clicked, [&exported] { exported = true; });

    // Enter in the runs shows the chosen run and goes on to its rows; it presses no button.
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Return);
    EXPECT_FALSE(exported);
    EXPECT_TRUE(form.isVisible());
    // One step down leads to row 1, so the newest run was current before any key was pressed.
    EXPECT_EQ(form.RunList->currentRow(), 1);
    EXPECT_EQ(QApplication::focusWidget(), form.RowList);
    ASSERT_EQ(form.RowList->rowCount(), 3);
    // Enter in the rows draws the row's trend and goes on to the chart.
    pressKey(Qt::Key_Enter);
    EXPECT_FALSE(exported);
    EXPECT_EQ(QApplication::focusWidget(), form.TrendChart);
    EXPECT_EQ(form.TrendChart->chart()->title(), "Offset Accuracy: CH1 1 mV/div");

    // Tab and Shift+Tab go from table to table to the chart and the buttons, not from cell to cell.
    form.RunList->setFocus(Qt::TabFocusReason);
    QWidgetList reached;
    for (int i = 0; i < 3; ++i) {
        pressKey(Qt::Key_Tab);
        reached.append(QApplication::focusWidget());
    }
    EXPECT_EQ(reached, (QWidgetList{form.RowList, form.TrendChart, form.ExportCsv}));
    // Two steps back from the export button pass the chart and end on the rows.
    pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.RowList);
    // Access keys: Alt+E exports, Alt+C closes.
    EXPECT_EQ(form.ExportCsv->text(), "&Export CSV");
    EXPECT_EQ(form.findChild<QPushButton *>("Close")->text(), "&Close");
    // In a Qt dialog, Enter can press the default button, and an autoDefault button may take that
    // role. Both are ruled out so that Enter stays with the tables.
    EXPECT_FALSE(form.ExportCsv->isDefault());
    EXPECT_FALSE(form.findChild<QPushButton *>("Close")->autoDefault());
}

TEST_F(HistoryFormTest, TheChartFollowsTheChosenRunAndSaysWhatItShows)
{
    // A fourth run on the day of the newest: the axis tells the two apart by their time.
    RunRecord sameDay = runs[2];
    // The copy takes the run id along with everything else; a new id makes it a run of its own for
    // the store.
    sameDay.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    sameDay.start = runs[2].start.addSecs(3 * 3600);
    sameDay.tests[0].measurements[0].measured = 1.0042;
    ASSERT_EQ(ResultStore(ResultsDatabaseTarget()).store(sameDay), ResultStore::Outcome::Stored);

    HistoryForm form(sim.station());
    EXPECT_EQ(form.RunList->accessibleName(), "Runs of the scope");
    EXPECT_EQ(form.RowList->accessibleName(), "Rows of the chosen run");
    EXPECT_EQ(form.TrendChart->accessibleName(), "Trend of the chosen row");
    ASSERT_EQ(form.RunList->rowCount(), 4);
    // Row 0 is now the added run, three hours later than runs[2], so the marked point must read
    // 1.0042.
    form.RunList->setCurrentCell(0, 0);
    form.RowList->setCurrentCell(0, 0);
    QChart *chart = form.TrendChart->chart();
    EXPECT_EQ(chart->title(), "Offset Accuracy: CH1 1 mV/div");
    auto *x = qobject_cast<QDateTimeAxis *>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->format(), "yyyy-MM-dd HH:mm");
    auto *chosen = qobject_cast<QScatterSeries *>(seriesNamed(chart, "Chosen run"));
    ASSERT_NE(chosen, nullptr);
    ASSERT_EQ(chosen->points().size(), 1);
    EXPECT_EQ(chosen->points()[0].y(), 1.0042);
    const QString description = form.TrendChart->accessibleDescription();
    EXPECT_TRUE(description.startsWith("Offset Accuracy: CH1 1 mV/div, 4 run(s): ")) << description.toStdString();
    EXPECT_TRUE(description.contains("1.0042 V")) << description.toStdString();

    // Another run: the same row, its point marked; the title is the row's, not an old one.
    form.RunList->setCurrentCell(2, 0);
    EXPECT_EQ(form.RowList->currentRow(), 0);
    // The series is looked up again because a redraw may have replaced the one found before.
    chosen = qobject_cast<QScatterSeries *>(seriesNamed(chart, "Chosen run"));
    ASSERT_NE(chosen, nullptr);
    ASSERT_EQ(chosen->points().size(), 1);
    EXPECT_EQ(chosen->points()[0].y(), 1.005);
    EXPECT_EQ(chart->title(), "Offset Accuracy: CH1 1 mV/div");
    // A run that is not there any more clears the chart whole.
    form.RunList->setCurrentCell(-1, -1);
    EXPECT_EQ(chart->title(), "");
    EXPECT_TRUE(chart->series().isEmpty());
    EXPECT_EQ(form.TrendChart->accessibleDescription(), "No row chosen.");
}

TEST(TrendChartViewTest, DatesAloneWhereEveryRunHasADayOfItsOwn)
{
    const QDateTime start(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC);
    const struct
    {
        const char *name;
        // Hours after the start on 14 March 2026 at 09:00 UTC. In the last case 8760 and 8762 fall
        // on 14 March 2027 at 09:00 and 11:00, so a date alone would label two points alike.
        QList<qint64> hours;
        const char *format;
    } cases[] = {
        {"one run", {0}, "yyyy-MM-dd"},
        {"a run a year", {0, 24 * 365, 24 * 730}, "yyyy-MM-dd"},
        {"two runs of one day", {0, 24 * 365, 24 * 365 + 2}, "yyyy-MM-dd HH:mm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<TrendPoint> points;
        for (const qint64 h : c.hours)
            points.append({start.addSecs(h * 3600), 1.0, 0.99, 1.01});
        EXPECT_EQ(TrendChartView::axisDateFormat(points), c.format);
    }
}

TEST(TrendChartViewTest, TheAxisCarriesTheUnitWithThePrefixOfTheLargestValue)
{
    RecordMeasurement row = sampleRow(QStringLiteral("CH2"), 0.0, 0.005, 0.00422, QStringLiteral("PASS"));
    const QDateTime start(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC);
    // The points are in the base unit. The largest value, the limit 0.005, calls for milli, so
    // 0.0042202 has to appear as 4.2202.
    const QList<TrendPoint> points{{start, 0.0042202, 0.0, 0.005}, {start.addDays(365), 0.0030, 0.0, 0.005}};
    TrendChartView view;
    view.showTrend(QStringLiteral("Offset Accuracy: CH2"), row, points, start);
    auto *y = qobject_cast<QValueAxis *>(view.chart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->titleText(), "mV");
    auto *measured = qobject_cast<QLineSeries *>(seriesNamed(view.chart(), "Measured"));
    ASSERT_NE(measured, nullptr);
    EXPECT_NEAR(measured->points()[0].y(), 4.2202, 1e-9);
    // The upper limit is drawn at 5, which allows at most 1 mV of headroom above it.
    EXPECT_LE(y->max(), 6.0);
    EXPECT_TRUE(view.accessibleDescription().contains("4.2202 mV")) << view.accessibleDescription().toStdString();
}

TEST_F(HistoryFormTest, TheVerdictShowsWholeAndALongListOfTestsGivesWay)
{
    HistoryForm form(sim.station());
    // The window is made narrow on purpose, and shown, so that the columns have to share too
    // little room. Text widths are measured in the table's own font, so the checks hold whatever
    // font is in use.
    form.resize(500, 600);
    form.show();
    QApplication::processEvents();
    const QFontMetrics metrics = form.RunList->fontMetrics();
    EXPECT_GE(form.RunList->columnWidth(3), metrics.horizontalAdvance("Full Sequence Failed"));
    const QTableWidgetItem *tests = form.RunList->item(0, 2);
    // The list of tests is the column that gets cut, so its tooltip has to carry the full text.
    EXPECT_EQ(tests->toolTip(), tests->text());
    EXPECT_LT(form.RunList->columnWidth(2), metrics.horizontalAdvance(tests->text()));
    // Nothing to scroll sideways: every column is in the window.
    int total = 0;
    for (int c = 0; c < form.RunList->columnCount(); ++c)
        total += form.RunList->columnWidth(c);
    EXPECT_LE(total, form.RunList->viewport()->width());
}

TEST_F(HistoryFormTest, AScopeWithoutRunsSaysSo)
{
    // The three runs are still in the database, so the message is about this serial and not about
    // a missing database. The form reads the serial when it is built, so it is changed first.
    sim.station().results.record().serial = QStringLiteral("NOSUCH");
    HistoryForm form(sim.station());
    EXPECT_EQ(form.RunList->rowCount(), 0);
    EXPECT_EQ(form.Problem->text(), "No run of the scope NOSUCH in the results database.");
    EXPECT_FALSE(form.ExportCsv->isEnabled());
}

} // namespace
