#include "results/ui/HistoryForm.h"

#include "station/Platform.h"
#include "results/RunResults.h"
#include "results/ScopeHistory.h"
#include "station/Station.h"
#include "results/MarginUsed.h"
#include "results/ResultStore.h"
#include "results/WholeFile.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QSplitter>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QStringList kRunColumns{QStringLiteral("Date"), QStringLiteral("Operator"), QStringLiteral("Tests"),
                              QStringLiteral("Verdict")};
const QStringList kRowColumns{QStringLiteral("Test"),     QStringLiteral("Row"),  QStringLiteral("Low"),
                              QStringLiteral("High"),     QStringLiteral("Measured"), QStringLiteral("Unit"),
                              QStringLiteral("Used %"),   QStringLiteral("Verdict")};
const QColor kWarning(255, 205, 205);

QString numberText(const std::optional<double> &value)
{
    return value ? QString::number(*value, 'g', 7) : QString();
}

QTableWidget *table(const QStringList &columns, const QString &name, QWidget *parent)
{
    auto *t = new QTableWidget(0, static_cast<int>(columns.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(columns);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->setVisible(false);
    // One text line per row: a label that wraps hides the row below it.
    t->setWordWrap(false);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Every column as wide as its widest cell, the last one taking the rest of the width.
void fitColumns(QTableWidget *t)
{
    t->resizeColumnsToContents();
    // Sizing the columns leaves the last one at its contents' width; stretching it again gives it the rest.
    t->horizontalHeader()->setStretchLastSection(false);
    t->horizontalHeader()->setStretchLastSection(true);
}

void setRow(QTableWidget *t, int row, const QStringList &cells, bool warning = false)
{
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        if (warning)
            item->setBackground(kWarning);
        t->setItem(row, c, item);
    }
}

QString testsText(const RunSummary &run)
{
    QStringList tests;
    for (const RunSummary::Test &test : run.tests)
        tests.append(test.name + QLatin1Char(' ') + VerdictText(test.verdict).trimmed());
    return tests.join(QStringLiteral(", "));
}

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QLineSeries *limitSeries(const QList<TrendPoint> &points, bool high)
{
    auto *series = new QLineSeries;
    for (const TrendPoint &p : points) {
        const std::optional<double> limit = high ? p.high : p.low;
        if (limit)
            series->append(static_cast<qreal>(p.start.toMSecsSinceEpoch()), *limit);
    }
    return series;
}

} // namespace

HistoryForm::HistoryForm(Station &station, QWidget *parent)
    : QDialog(parent)
    , m_station(station)
{
    setObjectName(QStringLiteral("HistoryForm"));
    build();
    load();
}

HistoryForm::~HistoryForm() = default;

HistoryForm *HistoryForm::open(Station &station, QWidget *parent)
{
    // One history window: a new one shows the database as it is now.
    if (parent)
        for (HistoryForm *old : parent->findChildren<HistoryForm *>(QString(), Qt::FindDirectChildrenOnly))
            old->close();
    auto *form = new HistoryForm(station, parent);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

void HistoryForm::build()
{
    resize(980, 820);
    auto *layout = new QVBoxLayout(this);
    Problem = new QLabel(this);
    Problem->setObjectName(QStringLiteral("Problem"));
    Problem->setWordWrap(true);
    Problem->hide();
    layout->addWidget(Problem);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    RunList = table(kRunColumns, QStringLiteral("RunList"), splitter);
    RowList = table(kRowColumns, QStringLiteral("RowList"), splitter);
    TrendChart = new QChartView(new QChart, splitter);
    TrendChart->setObjectName(QStringLiteral("TrendChart"));
    TrendChart->setRenderHint(QPainter::Antialiasing);
    TrendChart->setMinimumHeight(260);
    splitter->addWidget(RunList);
    splitter->addWidget(RowList);
    splitter->addWidget(TrendChart);
    // The chart needs the height for its dates and its title; the runs need the least.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 4);
    layout->addWidget(splitter, 1);
    auto *buttons = new QHBoxLayout;
    ExportCsv = new QPushButton(QStringLiteral("Export CSV"), this);
    ExportCsv->setObjectName(QStringLiteral("ExportCsv"));
    ExportCsv->setEnabled(false);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addStretch();
    buttons->addWidget(ExportCsv);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(ExportCsv, &QPushButton::clicked, this, &HistoryForm::chooseCsvFile);
    connect(RunList, &QTableWidget::currentCellChanged, this, [this](int row) { showRun(row); });
    connect(RowList, &QTableWidget::currentCellChanged, this, [this](int row) { showTrend(row); });
}

void HistoryForm::load()
{
    m_serial = HistorySerial(m_station);
    setWindowTitle(QStringLiteral("History of the scope ") + (m_serial.isEmpty() ? QStringLiteral("?") : m_serial));
    const auto problem = [this](const QString &text) {
        Problem->setText(text);
        Problem->show();
    };
    if (m_serial.isEmpty()) {
        problem(QStringLiteral("The scope's serial is not known; give it in the log."));
        return;
    }
    m_target = ResultsDatabaseTarget();
    if (const QString why = ResultsReadProblem(m_target); !why.isEmpty()) {
        problem(QStringLiteral("History: ") + why);
        return;
    }
    m_store = std::make_unique<ResultStore>(m_target);
    m_reader = std::make_unique<ResultReader>(*m_store);
    const auto runs = m_reader->historyOfSerial(m_serial);
    if (!runs) {
        problem(QStringLiteral("The results database could not be read: ") + m_reader->error());
        return;
    }
    m_runs = *runs;
    if (m_runs.isEmpty())
        problem(QStringLiteral("No run of the scope %1 in the results database.").arg(m_serial));
    RunList->setUpdatesEnabled(false);
    RunList->setRowCount(static_cast<int>(m_runs.size()));
    for (int i = 0; i < m_runs.size(); ++i) {
        const RunSummary &run = m_runs[i];
        setRow(RunList, i,
               {run.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")), run.operatorName,
                testsText(run), SequenceText(run.sequenceVerdict)});
    }
    fitColumns(RunList);
    RunList->setUpdatesEnabled(true);
}

void HistoryForm::showRun(int index)
{
    RowList->setRowCount(0);
    m_rows.clear();
    m_record.reset();
    TrendChart->chart()->removeAllSeries();
    ExportCsv->setEnabled(false);
    if (index < 0 || index >= m_runs.size() || !m_reader)
        return;
    m_record = m_reader->record(m_runs[index].runId);
    if (!m_record) {
        Problem->setText(QStringLiteral("The run could not be read: ") + m_reader->error());
        Problem->show();
        return;
    }
    for (int t = 0; t < m_record->tests.size(); ++t)
        for (int r = 0; r < m_record->tests[t].measurements.size(); ++r)
            m_rows.append({t, r});
    RowList->setRowCount(static_cast<int>(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const RecordTest &test = m_record->tests[m_rows[i].first];
        const RecordMeasurement &m = test.measurements[m_rows[i].second];
        const std::optional<double> used = m.used();
        const bool warning = MarginWarning(m);
        setRow(RowList, i,
               {test.name, m.labels.join(QLatin1Char(' ')), numberText(m.low), numberText(m.high), numberText(m.measured),
                m.unit, used ? QString::number(std::lround(*used)) + (warning ? QStringLiteral(" !") : QString()) : QString(),
                VerdictText(m.verdict).trimmed()},
               warning);
    }
    fitColumns(RowList);
    ExportCsv->setEnabled(true);
}

void HistoryForm::showTrend(int row)
{
    QChart *chart = TrendChart->chart();
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    if (row < 0 || row >= m_rows.size() || !m_record)
        return;
    const RecordTest &test = m_record->tests[m_rows[row].first];
    const RecordMeasurement &m = test.measurements[m_rows[row].second];
    chart->setTitle(test.name + QStringLiteral(": ") + m.labels.join(QLatin1Char(' ')));
    const auto points = m_reader->trend(m_serial, test.name, m.labels);
    if (!points)
        return;
    auto *measured = new QLineSeries;
    measured->setName(QStringLiteral("Measured"));
    measured->setPointsVisible(true);
    measured->setColor(QColor(30, 70, 160));
    for (const TrendPoint &p : *points)
        if (p.measured)
            measured->append(static_cast<qreal>(p.start.toMSecsSinceEpoch()), *p.measured);
    QLineSeries *high = limitSeries(*points, true);
    QLineSeries *low = limitSeries(*points, false);
    QList<QAbstractSeries *> series;
    if (!high->points().isEmpty() && !low->points().isEmpty()) {
        // The limits as a band: the area between them is the tolerance.
        auto *band = new QAreaSeries(high, low);
        // The band does not own its edges; removing the band from the chart must take them too.
        high->setParent(band);
        low->setParent(band);
        band->setName(QStringLiteral("Limits"));
        band->setColor(QColor(200, 230, 200));
        band->setBorderColor(QColor(60, 140, 60));
        series.append(band);
    } else {
        for (QLineSeries *limit : {high, low}) {
            if (limit->points().isEmpty()) {
                delete limit;
                continue;
            }
            limit->setName(QStringLiteral("Limit"));
            limit->setColor(QColor(60, 140, 60));
            series.append(limit);
        }
    }
    series.append(measured);
    auto *x = new QDateTimeAxis;
    x->setFormat(QStringLiteral("yyyy-MM-dd"));
    x->setTickCount(static_cast<int>(std::clamp<qsizetype>(points->size(), 2, 6)));
    x->setTitleText(QStringLiteral("Run"));
    auto *y = new QValueAxis;
    y->setTitleText(m.unit);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    qint64 first = 0;
    qint64 last = 0;
    for (const TrendPoint &p : *points) {
        for (const std::optional<double> &v : {p.measured, p.low, p.high})
            if (v) {
                lowest = std::min(lowest, *v);
                highest = std::max(highest, *v);
            }
        const qint64 t = p.start.toMSecsSinceEpoch();
        first = first == 0 ? t : std::min(first, t);
        last = std::max(last, t);
    }
    for (QAbstractSeries *s : series) {
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
    if (std::isfinite(lowest)) {
        const double pad = highest > lowest ? (highest - lowest) * 0.1 : std::max(std::fabs(lowest) * 0.1, 1e-12);
        y->setRange(lowest - pad, highest + pad);
    }
    // A single run still gets a day either side.
    constexpr qint64 kDay = 86400000;
    x->setRange(QDateTime::fromMSecsSinceEpoch(first - (first == last ? kDay : 0)),
                QDateTime::fromMSecsSinceEpoch(last + (first == last ? kDay : 0)));
}

bool HistoryForm::exportCsv(const QString &path, QString *error) const
{
    QStringList lines;
    QStringList head;
    for (const QString &column : kRowColumns)
        head.append(csvField(column));
    lines.append(head.join(QLatin1Char(',')));
    for (int r = 0; r < RowList->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < RowList->columnCount(); ++c)
            cells.append(csvField(RowList->item(r, c) ? RowList->item(r, c)->text() : QString()));
        lines.append(cells.join(QLatin1Char(',')));
    }
    return WriteWholeFile(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), error);
}

void HistoryForm::chooseCsvFile()
{
    Platform::SaveFileRequest request;
    request.title = QStringLiteral("Export CSV");
    request.fileName = m_serial + QStringLiteral(".csv");
    request.filter = QStringLiteral("CSV Files (*.csv)");
    const QString path = m_station.platform().SaveFileDialog(m_station, request);
    if (path.isEmpty())
        return;
    QString error;
    if (!exportCsv(path, &error)) {
        Problem->setText(QStringLiteral("The table could not be written: ") + error);
        Problem->show();
    }
}
