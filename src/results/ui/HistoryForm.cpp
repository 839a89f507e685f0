/*
 * Shows the past runs of one scope in three linked panes: runs, the rows of the chosen run, and
 * the trend of the chosen row. Construction builds the controls, loads the runs and then sizes the
 * window. From there a change of the current run reads its record and lists its rows, and a change
 * of the current row asks the reader for its readings over the runs and hands them to the chart.
 * The list of runs, the open record and the index pairs of its rows are shared state: table lines
 * are looked up in them by position, so tables and lists must change together. The CSV export
 * walks the same index pairs.
 */
#include "results/ui/HistoryForm.h"

#include "core/ui/TableSpeech.h"
#include "station/Platform.h"
#include "results/RunResults.h"
#include "results/ScopeHistory.h"
#include "station/Station.h"
#include "core/ui/WindowGuard.h"
#include "results/MarginUsed.h"
#include "results/ResultStore.h"
#include "results/WholeFile.h"
#include "results/ui/TrendChartView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QStringList kRunColumns{QStringLiteral("Date"), QStringLiteral("Operator"), QStringLiteral("Tests"),
                              QStringLiteral("Verdict")};
// The position of "Tests" in kRunColumns; it must move with that column, as the stretching and the
// tooltips go by it.
constexpr int kTestsColumn = 2;
// The table shows each number with its unit and prefix; the CSV keeps plain numbers and the unit apart,
// for a spreadsheet.
const QStringList kRowColumns{QStringLiteral("Test"), QStringLiteral("Row"),      QStringLiteral("Low"),
                              QStringLiteral("High"), QStringLiteral("Measured"), QStringLiteral("Used %"),
                              QStringLiteral("Verdict")};
// The CSV's numbers are plain: the margin warning ("!" when little of the tolerance is left) has a
// column of its own.
const QStringList kCsvColumns{QStringLiteral("Test"),     QStringLiteral("Row"),  QStringLiteral("Low"),
                              QStringLiteral("High"),     QStringLiteral("Measured"), QStringLiteral("Unit"),
                              QStringLiteral("Used %"),   QStringLiteral("Warning"), QStringLiteral("Verdict")};
const QColor kWarning(255, 205, 205);

// The window's size for its font, in font heights: room for a dozen runs, a test's rows and the chart.
constexpr int kWidthInLines = 60;
// With a font 16 pixels high the window asks for 960 by 800.
constexpr int kHeightInLines = 50;
// The shares of the height the runs, the rows and the chart take, also when the window is resized.
constexpr int kRunShare = 2;
constexpr int kRowShare = 3;
constexpr int kChartShare = 4;
// The least a table or the chart keeps, in font heights.
constexpr int kLeastLines = 5;
// A frame not yet drawn: a border and a title bar of the usual size.
const QMargins kGuessedFrame(4, 28, 4, 4);

// Seven significant digits, and an empty cell for no value: 12345678 becomes 1.234568e+07.
QString numberText(const std::optional<double> &value)
{
    return value ? QString::number(*value, 'g', 7) : QString();
}

// The setup both tables share: whole rows selected one at a time, nothing editable. The minimum
// height goes by the font, so a larger font keeps as many lines in view.
QTableWidget *table(const QStringList &columns, const QString &name, const QString &accessibleName, QWidget *parent)
{
    auto *t = new QTableWidget(0, static_cast<int>(columns.size()), parent);
    t->setObjectName(name);
    t->setAccessibleName(accessibleName);
    t->setHorizontalHeaderLabels(columns);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control; the arrows move within it.
    t->setTabKeyNavigation(false);
    t->verticalHeader()->setVisible(false);
    // One text line per row: a label that wraps hides the row below it.
    t->setWordWrap(false);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->setMinimumHeight(t->fontMetrics().height() * kLeastLines);
    return t;
}

// Every column as wide as its widest cell, the last one taking the rest of the width.
void fitColumns(QTableWidget *t)
{
    t->horizontalHeader()->setStretchLastSection(true);
    t->resizeColumnsToContents();
    // Sizing the columns leaves the last one at its contents' width; stretching it again gives it the rest.
    t->horizontalHeader()->setStretchLastSection(false);
    t->horizontalHeader()->setStretchLastSection(true);
}

// The table must already have this row: callers set the row count first. The table takes ownership
// of the items, and an item set again in a cell replaces the old one.
void setRow(QTableWidget *t, int row, const QStringList &cells, bool warning = false)
{
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        if (warning)
            item->setBackground(kWarning);
        t->setItem(row, c, item);
    }
    TableSpeech::sayRowWhole(t, row);
}

QString testsText(const RunSummary &run)
{
    QStringList tests;
    for (const RunSummary::Test &test : run.tests)
        tests.append(RecordTest::TitleOf(test.name, test.phase) + QLatin1Char(' ') + VerdictText(test.verdict).trimmed());
    return tests.join(QStringLiteral(", "));
}

// The share as a whole percent, so 82.5 gives "83"; empty when the row has no share to tell.
QString usedNumber(const RecordMeasurement &m)
{
    const std::optional<double> used = m.used();
    return used ? QString::number(std::lround(*used)) : QString();
}

// Flagged only where there is a share, so the mark does not stand in a cell without its number.
QString warningFlag(const RecordMeasurement &m)
{
    return m.used() && MarginWarning(m) ? QStringLiteral("!") : QString();
}

// Number and flag in one cell, as "83 !"; the CSV keeps the same two apart.
QString usedText(const RecordMeasurement &m)
{
    const QString flag = warningFlag(m);
    return usedNumber(m) + (flag.isEmpty() ? QString() : QLatin1Char(' ') + flag);
}

// The order of the cells is that of kRowColumns; a column added there needs its cell here. Numbers
// go through the row's own formatting, and a missing limit leaves its cell empty.
QStringList shownCells(const RecordTest &test, const RecordMeasurement &m)
{
    const auto value = [&m](const std::optional<double> &v) { return v ? m.valueText(*v) : QString(); };
    return {test.title(), m.labels.join(QLatin1Char(' ')), value(m.low), value(m.high), m.readingText(),
            usedText(m), VerdictText(m.verdict).trimmed()};
}

// The order is that of kCsvColumns, nine cells to a line. The numbers carry no unit, which has a
// cell of its own.
QStringList csvCells(const RecordTest &test, const RecordMeasurement &m)
{
    return {test.title(), m.labels.join(QLatin1Char(' ')), numberText(m.low), numberText(m.high), numberText(m.measured),
            m.unit,     usedNumber(m),                   warningFlag(m), VerdictText(m.verdict).trimmed()};
}

// A field is quoted only where a comma, a quote or a line feed would break the line up. Quotes
// inside are doubled: 5" probe becomes "5"" probe". The text is copied first because replace
// changes the string it is called on.
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString csvLine(const QStringList &cells)
{
    QStringList fields;
    for (const QString &cell : cells)
        fields.append(csvField(cell));
    return fields.join(QLatin1Char(','));
}

// The type is checked before the cast, as only a key event may be read as one. Return and the
// keypad's Enter are two different keys.
bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

HistoryForm::HistoryForm(Station &station, QWidget *parent)
    : QDialog(parent)
    , m_station(station)
{
    // The order matters: load writes into controls that build creates, and fitScreen asks for the
    // minimum size once load has shown or left hidden the problem line.
    setObjectName(QStringLiteral("HistoryForm"));
    build();
    load();
    fitScreen();
}

// Defined here, where ResultStore is a complete type; the header only declares it, and the
// unique_ptr to it could not be destroyed there.
HistoryForm::~HistoryForm() = default;

// The search for an older window covers direct children of the parent, so without a parent nothing
// is closed. The new form deletes itself when closed: the returned pointer is good only until
// then.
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
    auto *layout = new QVBoxLayout(this);
    // Hidden until there is something to say, so it takes no room above the tables.
    Problem = new QLabel(this);
    Problem->setObjectName(QStringLiteral("Problem"));
    Problem->setWordWrap(true);
    Problem->hide();
    layout->addWidget(Problem);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    // The tables enter the splitter by being created as its children. Runs, rows and chart thus
    // get the indexes 0, 1 and 2 that the stretch factors below count on.
    buildTables(splitter);
    TrendChart = new TrendChartView(splitter);
    TrendChart->setObjectName(QStringLiteral("TrendChart"));
    TrendChart->setMinimumHeight(fontMetrics().height() * kLeastLines);
    splitter->addWidget(TrendChart);
    splitter->setStretchFactor(0, kRunShare);
    splitter->setStretchFactor(1, kRowShare);
    splitter->setStretchFactor(2, kChartShare);
    // The stretch factors act when the window is resized; these sizes set the start. Only their
    // ratio counts: 200, 300 and 400 give the runs two ninths of the height.
    splitter->setSizes({kRunShare * 100, kRowShare * 100, kChartShare * 100});
    layout->addWidget(splitter, 1);
    layout->addLayout(buildButtons());
    // Tab follows the way a user narrows down: runs, rows, chart.
    setTabOrder(RunList, RowList);
    setTabOrder(RowList, TrendChart);
}

void HistoryForm::buildTables(QWidget *splitter)
{
    RunList = table(kRunColumns, QStringLiteral("RunList"), QStringLiteral("Runs of the scope"), splitter);
    // The verdict whole; a long list of tests gives way, its whole text in its tooltip.
    RunList->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    RunList->horizontalHeader()->setSectionResizeMode(kTestsColumn, QHeaderView::Stretch);
    RunList->setTextElideMode(Qt::ElideRight);
    RowList = table(kRowColumns, QStringLiteral("RowList"), QStringLiteral("Rows of the chosen run"), splitter);
    RowList->horizontalHeader()->setStretchLastSection(true);
    for (QTableWidget *t : {RunList, RowList})
        t->installEventFilter(this);
    // The lambdas take only the signal's first argument, the new current row, which is -1 when
    // there is none; showRun and showTrend both accept that.
    connect(RunList, &QTableWidget::currentCellChanged, this, [this](int row) { showRun(row); });
    connect(RowList, &QTableWidget::currentCellChanged, this, [this](int row) { showTrend(row); });
}

QLayout *HistoryForm::buildButtons()
{
    auto *buttons = new QHBoxLayout;
    ExportCsv = new QPushButton(QStringLiteral("&Export CSV"), this);
    ExportCsv->setObjectName(QStringLiteral("ExportCsv"));
    // Stays off until showRun has a record, since the rows to export are read from it.
    ExportCsv->setEnabled(false);
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("Close"));
    // Enter belongs to the tables: no button is the dialog's default.
    for (QPushButton *button : {ExportCsv, close}) {
        // A push button in a dialog is auto-default unless told otherwise, and an Enter reaching
        // the dialog could then click it.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    buttons->addStretch();
    buttons->addWidget(ExportCsv);
    buttons->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(ExportCsv, &QPushButton::clicked, this, &HistoryForm::chooseCsvFile);
    return buttons;
}

// Takes the wished size, cut to the screen's working area less the window's frame.
void HistoryForm::fitScreen()
{
    const int line = fontMetrics().height();
    const QSize wanted(line * kWidthInLines, line * kHeightInLines);
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    // Before the window manager frames this window, the owner's frame tells what it will draw; a frame of
    // the usual size is the least allowed for, as the owner's may not be known yet.
    const QMargins known = owner ? WindowGuard::frameMargins(owner) : QMargins();
    // Each side takes the larger of the owner's margin and the guess, so an owner that reports
    // zero still leaves room for a title bar.
    const QMargins frame(std::max(known.left(), kGuessedFrame.left()), std::max(known.top(), kGuessedFrame.top()),
                         std::max(known.right(), kGuessedFrame.right()), std::max(known.bottom(), kGuessedFrame.bottom()));
    const QSize room = WindowGuard::availableArea(owner ? owner : this).size().shrunkBy(frame);
    // The minimum is cut to the room as well, so it cannot push the window off the screen. With a
    // 16 pixel font, a working area of 1024 by 768 and the guessed frame, the room is 1016 by 736;
    // the wished 960 by 800 becomes 960 by 736, unless the minimum is larger.
    resize(wanted.boundedTo(room).expandedTo(minimumSizeHint().boundedTo(room)));
}

bool HistoryForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in a table shows what the row stands for: the run's rows, or the row's trend.
    if (isEnter(event) && (watched == RunList || watched == RowList)) {
        auto *list = static_cast<QTableWidget *>(watched);
        // Enter in a table with no current row takes the first one, so a user who has just tabbed
        // in need not press an arrow first.
        if (list->currentRow() < 0 && list->rowCount() > 0)
            list->setCurrentCell(0, 0);
        QWidget *next = watched == RunList ? static_cast<QWidget *>(RowList) : TrendChart;
        // Called even if the row was current already: no change of cell then comes to draw it.
        if (watched == RowList)
            showTrend(RowList->currentRow());
        else
            showRun(RunList->currentRow());
        // showRun leaves no current row when the new run lacks the one shown before. Its signal
        // block has ended by now, so choosing the first row also draws its trend.
        if (next == RowList && RowList->currentRow() < 0 && RowList->rowCount() > 0)
            RowList->setCurrentCell(0, 0);
        next->setFocus(Qt::TabFocusReason);
        // The key is used up here; passed on, it would reach the table and then the dialog.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Each early return leaves the reason in the problem line and the tables empty. Those before the
// reader is made leave it null, which showRun checks for.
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
    // The reader is built on the store, so the store comes first. The members are declared in the
    // same order, which destroys the reader before the store.
    m_store = std::make_unique<ResultStore>(m_target, m_station.databaseSessions.get());
    m_reader = std::make_unique<ResultReader>(*m_store);
    const auto runs = m_reader->historyOfSerial(m_serial);
    if (!runs) {
        problem(QStringLiteral("The results database could not be read: ") + m_reader->error());
        return;
    }
    m_runs = *runs;
    // Not an error: the message is shown and the table simply gets no lines.
    if (m_runs.isEmpty())
        problem(QStringLiteral("No run of the scope %1 in the results database.").arg(m_serial));
    RunList->setUpdatesEnabled(false);
    RunList->setRowCount(static_cast<int>(m_runs.size()));
    // Line i of the table stands for m_runs[i], which showRun relies on; sorting the table alone
    // would open the wrong run.
    for (int i = 0; i < m_runs.size(); ++i) {
        const RunSummary &run = m_runs[i];
        setRow(RunList, i,
               {run.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")), run.operatorName,
                testsText(run), SequenceText(run.sequenceVerdict)});
        // Done after setRow, as the item does not exist before it.
        RunList->item(i, kTestsColumn)->setToolTip(RunList->item(i, kTestsColumn)->text());
    }
    RunList->setUpdatesEnabled(true);
}

// Looks a row up by test name and labels, as its line number may differ between runs. If several
// lines match, the first is taken.
int HistoryForm::lineLike(const QString &test, const QStringList &labels) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        const RecordTest &t = m_record->tests[m_rows[i].first];
        if (t.name == test && t.measurements[m_rows[i].second].labels == labels)
            return i;
    }
    return -1;
}

void HistoryForm::showRun(int index)
{
    // The row drawn so far is drawn again for the newly chosen run, where that run has it.
    QString shownTest;
    QStringList shownLabels;
    // Copied before the record and the index pairs are cleared below; afterwards the old line
    // could no longer be resolved.
    if (const int line = RowList->currentRow(); m_record && line >= 0 && line < m_rows.size()) {
        shownTest = m_record->tests[m_rows[line].first].name;
        shownLabels = m_record->tests[m_rows[line].first].measurements[m_rows[line].second].labels;
    }
    // Emptying and refilling the table can change the current cell, and the signal would call
    // showTrend in the middle of it. The block lasts to the end of the method.
    const QSignalBlocker quiet(RowList);
    RowList->setRowCount(0);
    // Everything of the old run goes before the first possible return, so a failed read cannot
    // leave its rows, trend or export button behind.
    m_rows.clear();
    m_record.reset();
    TrendChart->clearTrend(QStringLiteral("No row chosen."));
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
        setRow(RowList, i, shownCells(test, m), MarginWarning(m));
    }
    fitColumns(RowList);
    ExportCsv->setEnabled(true);
    if (const int again = lineLike(shownTest, shownLabels); again >= 0) {
        RowList->setCurrentCell(again, 0);
        // Called by hand, since the table's signals are still blocked and choosing the cell draws
        // nothing.
        showTrend(again);
    }
}

// Needs an open record and a line within it; anything else clears the chart. A record implies a
// reader, so the reader is not checked again.
void HistoryForm::showTrend(int row)
{
    if (row < 0 || row >= m_rows.size() || !m_record) {
        TrendChart->clearTrend(QStringLiteral("No row chosen."));
        return;
    }
    const RecordTest &test = m_record->tests[m_rows[row].first];
    const RecordMeasurement &m = test.measurements[m_rows[row].second];
    const QString title = test.title() + QStringLiteral(": ") + m.labels.join(QLatin1Char(' '));
    // No value means that the read failed, and the reader's error is told in the chart's
    // description instead of the problem line.
    const auto points = m_reader->trend(m_serial, test.name, m.labels, test.asFound());
    if (!points) {
        TrendChart->clearTrend(QStringLiteral("The readings of %1 could not be read: %2").arg(title, m_reader->error()));
        return;
    }
    // The start time of the open run tells the chart which point to mark.
    TrendChart->showTrend(title, m, *points, m_record->start);
}

// Writes the header line even when there are no rows. Lines end in CR LF, the last one included,
// and the text is UTF-8. The pairs index into m_record, so the two must belong to the same run.
bool HistoryForm::exportCsv(const QString &path, QString *error) const
{
    QStringList lines{csvLine(kCsvColumns)};
    for (const auto &[t, r] : m_rows)
        lines.append(csvLine(csvCells(m_record->tests[t], m_record->tests[t].measurements[r])));
    return WriteWholeFile(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), error);
}

void HistoryForm::chooseCsvFile()
{
    Platform::SaveFileRequest request;
    request.title = QStringLiteral("Export CSV");
    request.fileName = m_serial + QStringLiteral(".csv");
    request.filter = QStringLiteral("CSV Files (*.csv)");
    const QString path = m_station.platform().SaveFileDialog(m_station, request);
    // No path means that no file was chosen, so nothing is written or reported.
    if (path.isEmpty())
        return;
    QString error;
    if (!exportCsv(path, &error)) {
        Problem->setText(QStringLiteral("The table could not be written: ") + error);
        Problem->show();
    }
}
