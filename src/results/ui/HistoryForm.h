#pragma once

#include "station/DatabaseTarget.h"
#include "results/ResultReader.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QChartView;
class QLabel;
class QPushButton;
class QTableWidget;
class ResultStore;
class Station;

// View / History: the runs of the scope's serial, newest first. Selecting a run lists its tests' rows
// with the share of tolerance each used (above the warning share marked); selecting a row draws its
// readings over the runs against its limits; "Export CSV" writes the rows shown.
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
    QChartView *TrendChart = nullptr;
    QPushButton *ExportCsv = nullptr;
    QLabel *Problem = nullptr;

    // Writes the rows shown as CSV to path; false (and why) when the file could not be written.
    bool exportCsv(const QString &path, QString *error) const;

private:
    void build();
    void load();
    void showRun(int index);
    void showTrend(int row);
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
