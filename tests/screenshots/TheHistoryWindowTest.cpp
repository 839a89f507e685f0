// View / History under a real window manager: three yearly runs of one scope, its CH2 offset drifting
// towards the limit, the newest run's rows with the drifting one marked and its trend drawn; the window
// within its screen, on a small one too. Run by ScreenshotTest on a display of its own, at each scale; the
// picture is the README's.
#include "WindowProbe.h"

#include "results/RunRecording.h"
#include "results/RunResults.h"
#include "program/ui/MainForm.h"
#include "core/ui/WindowGuard.h"
#include "core/ui/AutoSizeLabel.h"
#include "program/ui/MessBox.h"
#include "results/ResultStore.h"
#include "report/ui/CreateLogFileForm.h"
#include "results/ui/HistoryForm.h"
#include "results/ui/TrendChartView.h"
#include "support/StartedBench.h"
#include "verification/ProcedureRegistry.h"
#include "station/AppState.h"
#include "station/RunRecorder.h"
#include "station/TestState.h"

#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QTableWidget>

namespace {

const QString kSerial = QStringLiteral("B010425");
// The offset test, and CH2's offset error in each year: 30, 60 and 85 % of the first row's 5 mV.
constexpr int kOffsetTest = 1;
const char *const kDrift[] = {"0.0015", "0.0030", "0.00425"};
// The column of the rows that shows the share of the tolerance used.
constexpr int kUsedColumn = 5;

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
            && history->RowList->item(row, kUsedColumn)->text().endsWith(QLatin1Char('!')))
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
    const QRect area = form.screen()->availableGeometry();
    EXPECT_TRUE(onScreen(history, area)) << "history " << history->width() << "x" << history->height() << " on "
                                         << area.width() << "x" << area.height();
    // Its buttons can be reached with the mouse: on the screen, not below its edge.
    for (const QPushButton *button : history->findChildren<QPushButton *>()) {
        const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(area.contains(place)) << button->text().toStdString();
    }
    // The chart has its share of the height, and a table shows more than a few rows.
    EXPECT_GE(history->TrendChart->height() * 4, history->height()) << history->TrendChart->height();
    EXPECT_GE(history->RowList->viewport()->height(), 4 * history->RowList->rowHeight(0));
    // Centred over the main window where the screen leaves room for it; on a small screen, where the window
    // takes nearly its whole height, keeping it on the screen comes first.
    const std::optional<QRect> frame = frameOf(history);
    ASSERT_TRUE(frame.has_value());
    if (frame->height() < area.height() * 9 / 10)
        expectCentredOver(history, &form, QStringLiteral("history window"));
    saveShot(history, QStringLiteral("history"));
    history->close();
}

// The log dialog with a serial, a name and the longest usual entries, and a message box with the driver's
// long explanation: every field shows its whole text, the box wraps its text within the screen.
TEST(ScreenshotWindows, TheLogDialogShowsItsFieldsWholeAndALongMessageWraps)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "run by ScreenshotTest on its own display";
    WindowGuard guard;
    QCoreApplication::instance()->installEventFilter(&guard);
    const auto uninstall = qScopeGuard([&guard] { QCoreApplication::instance()->removeEventFilter(&guard); });
    StartedBench t(QStringLiteral("auto"), 6);
    CreateLogFileForm log(t.b.station());
    const QList<std::pair<QLineEdit *, QString>> entries{
        {log.Text_SN, QStringLiteral("B012345")},
        {log.Text_LogFileName, QStringLiteral("B012345")},
        {log.Text_OperatorName, QStringLiteral("Maria-Theresa Okafor-Lindqvist")},
        {log.Text_Comments, QStringLiteral("Yearly verification after the CH 2 attenuator was replaced")},
    };
    for (const auto &[field, text] : entries)
        field->setText(text);
    ASSERT_TRUE(showFramed(&log));
    settle(200);
    const QRect area = log.screen()->availableGeometry();
    EXPECT_TRUE(onScreen(&log, area));
    for (const auto &[field, text] : entries) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(field->text(), text);
        // The cursor after the last character is inside the field, and the text's start was not scrolled away.
        field->setCursorPosition(static_cast<int>(text.size()));
        const int cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        EXPECT_LE(cursor, field->contentsRect().right());
        EXPECT_GE(cursor, field->fontMetrics().horizontalAdvance(text));
    }
    saveShot(&log, QStringLiteral("logfile"));
    log.hide();

    MessBox box(QStringLiteral("The GPIB call ibfind failed: the GPIB driver library \"libgpib.so.0\" could not use "
                               "GPIB board 0 (EDVR, system error: No such file or directory). The board minor is not "
                               "defined in the configuration file. Its device file (/dev/gpib0 for board minor 0) is "
                               "missing. The configuration file it reads is the library's default configuration file."),
                16, QStringLiteral("GPIB Driver"));
    ASSERT_TRUE(showFramed(&box));
    settle(200);
    EXPECT_TRUE(onScreen(&box, area)) << box.width() << " on " << area.width();
    EXPECT_LE(box.Label_Msg->width(), area.width());
    saveShot(&box, QStringLiteral("long-message"));
    box.hide();
}

} // namespace
