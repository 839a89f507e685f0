#pragma once

#include "station/DatabaseTarget.h"
#include "results/ResultReader.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QEvent;
class QLabel;
class QLayout;
class QPushButton;
class QTableWidget;
class ResultStore;
class Station;
class TrendChartView;

// View / History: the runs of the scope's serial, newest first. Selecting a run lists its tests' rows
// with the share of tolerance each used (above the warning share marked); selecting a row draws its
// readings over the runs against its limits; "Export CSV" writes the rows shown. It opens no larger
// than its screen, and works by keyboard alone: Tab reaches both tables and the chart, Enter in a table
// shows what its row stands for and never presses a button.
class HistoryForm : public QDialog
{
    Q_OBJECT

public:
    HistoryForm(Station &station, QWidget *parent = nullptr);
    ~HistoryForm() override;

    // Opens the window (one at a time per main window) and brings it to the front.
    static HistoryForm *open(Station &station, QWidget *parent);

    // The controls, by the names the tests find them with.
    QTableWidget *RunList = nullptr;
    QTableWidget *RowList = nullptr;
    TrendChartView *TrendChart = nullptr;
    QPushButton *ExportCsv = nullptr;
    QLabel *Problem = nullptr;

    // Writes the rows shown as CSV to path; false (and why) when the file could not be written.
    bool exportCsv(const QString &path, QString *error) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void buildTables(QWidget *splitter);
    QLayout *buildButtons();
    // The window's size for its font, within its screen's working area.
    void fitScreen();
    void load();
    void showRun(int index);
    void showTrend(int row);
    // The line of RowList with the test and labels of the row shown before; -1 when there is none.
    int lineLike(const QString &test, const QStringList &labels) const;
    void chooseCsvFile();

    Station &m_station;
    QString m_serial;
    DatabaseTarget m_target;
    std::unique_ptr<ResultStore> m_store;
    std::unique_ptr<ResultReader> m_reader;
    QList<RunSummary> m_runs;
    std::optional<RunRecord> m_record;
    // The test and the row of each line of RowList.
    QList<std::pair<int, int>> m_rows;
};
