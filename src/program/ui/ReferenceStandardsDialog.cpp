/*
 * Edits the register of reference standards as text in a table and turns that text back into
 * standards when it is needed. load reads the register into m_read and show fills the table;
 * import, export and OK all go through entries, which checks the lines and names the first bad one
 * in Problem. Edited lines reach the register only in accept, which hands over both the list as
 * first read and the new one. The choice of a standard for this station goes to the register at
 * once, and markChoices shows it as a suffix on the serial, which has to be stripped wherever a
 * serial is read back.
 */
#include "program/ui/ReferenceStandardsDialog.h"

#include "core/ui/TableSpeech.h"
#include "core/ui/WindowGuard.h"
#include "results/ReferenceCheck.h"
#include "results/ReferenceRegister.h"
#include "results/ResultStore.h"
#include "results/RunResults.h"
#include "results/StandardsCsv.h"
#include "results/WholeFile.h"
#include "station/Platform.h"
#include "station/Station.h"
#include "station/RunRecorder.h"
#include "core/Calendar.h"

#include <QColor>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The table's columns, in the CSV file's order; the accuracies last, each in the unit the file holds.
const QStringList kColumnTitles{QStringLiteral("Role"),
                                QStringLiteral("Make and model"),
                                QStringLiteral("Serial"),
                                QStringLiteral("Calibrated"),
                                QStringLiteral("Due"),
                                QStringLiteral("Certificate"),
                                QStringLiteral("Calibrating laboratory"),
                                QStringLiteral("DC (% of output)"),
                                QStringLiteral("DC floor (V)"),
                                QStringLiteral("Frequency (ppm)"),
                                QStringLiteral("Amplitude (%)"),
                                QStringLiteral("Flatness (%)")};
// These positions index both kColumnTitles and the cells that StandardsCsv hands over, so a column
// moved in one place has to be moved in all of them. The accuracies run from index 7 to the last
// column.
constexpr int kMakeModelColumn = 1;
constexpr int kSerialColumn = 2;
constexpr int kDueColumn = 4;
constexpr int kFirstAccuracyColumn = 7;
const QColor kOverdue(255, 205, 205);
// A chosen standard's line shows it.
const QString kChosenMark = QStringLiteral(" (this station)");

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // then take Enter from OK, which build makes the default.
    b->setAutoDefault(false);
    return b;
}

QString cellText(const QTableWidget *table, int row, int column)
{
    // A table cell that was never filled has no item at all, as in a newly inserted row, so a
    // missing item reads as empty text.
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text().trimmed() : QString();
}

} // namespace

ReferenceStandardsDialog::ReferenceStandardsDialog(Station &station, QWidget *parent)
    : QDialog(parent)
    , m_station(station)
    , m_store(std::make_unique<ResultStore>(ResultsDatabaseTarget(), station.databaseSessions.get()))
    , m_register(std::make_unique<ReferenceRegister>(*m_store))
{
    setObjectName(QStringLiteral("ReferenceStandardsDialog"));
    setWindowTitle(QStringLiteral("Reference Standards"));
    // The controls have to exist before load, which writes to the table or to Problem. The store
    // is likewise made before the register that works on it, and the member order destroys them
    // the other way round.
    build();
    load();
}

// Defined here, where ResultStore and ReferenceRegister are complete types; the header only
// declares them, and a unique_ptr cannot delete an incomplete type.
ReferenceStandardsDialog::~ReferenceStandardsDialog() = default;

bool ReferenceStandardsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != StandardList || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Keys other than the two Enter keys go on to the table unchanged, so arrows and typing work
    // as usual.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (StandardList->currentIndex().isValid())
        StandardList->edit(StandardList->currentIndex());
    // The event is consumed even when no cell is current. Passed on, an Enter the table leaves
    // unused would reach the dialog, whose default button is OK, and would save and close.
    return true;
}

void ReferenceStandardsDialog::build()
{
    StandardList = new QTableWidget(0, static_cast<int>(kColumnTitles.size()), this);
    StandardList->setObjectName(QStringLiteral("StandardList"));
    StandardList->setAccessibleName(QStringLiteral("Reference standards"));
    StandardList->setHorizontalHeaderLabels(kColumnTitles);
    TableSpeech::keepRowsWhole(StandardList);
    StandardList->setSelectionBehavior(QAbstractItemView::SelectRows);
    StandardList->setSelectionMode(QAbstractItemView::SingleSelection);
    StandardList->verticalHeader()->setVisible(false);
    // The arrow keys move between cells; Tab goes on to the buttons, so the keyboard gets out of the table.
    StandardList->setTabKeyNavigation(false);
    StandardList->installEventFilter(this);
    StandardList->horizontalHeader()->setStretchLastSection(true);
    AddButton = button(QStringLiteral("AddButton"), QStringLiteral("&Add"), this);
    RemoveButton = button(QStringLiteral("RemoveButton"), QStringLiteral("&Remove"), this);
    UseOnStation = button(QStringLiteral("UseOnStation"), QStringLiteral("&Use on this station"), this);
    ImportCsv = button(QStringLiteral("ImportCsv"), QStringLiteral("&Import CSV..."), this);
    ExportCsv = button(QStringLiteral("ExportCsv"), QStringLiteral("&Export CSV..."), this);
    auto *ok = button(QStringLiteral("OkButton"), QStringLiteral("&OK"), this);
    // With auto-default off on all the buttons, this makes OK the one Enter presses when the focus
    // is outside the table.
    ok->setDefault(true);
    auto *cancel = button(QStringLiteral("CancelButton"), QStringLiteral("&Cancel"), this);
    // The table's own label, so Alt+S reaches it as the buttons are reached.
    auto *listLabel = new QLabel(
        QStringLiteral(
            "&Standards (dates YYYY-MM-DD; an accuracy in its column's unit, empty where none was entered):"),
        this);
    listLabel->setBuddy(StandardList);
    Problem = new QLabel(this);
    Problem->setObjectName(QStringLiteral("Problem"));
    Problem->setWordWrap(true);

    connect(AddButton, &QPushButton::clicked, this, &ReferenceStandardsDialog::addLine);
    connect(RemoveButton, &QPushButton::clicked, this, &ReferenceStandardsDialog::removeLine);
    connect(UseOnStation, &QPushButton::clicked, this, &ReferenceStandardsDialog::useOnStation);
    connect(ImportCsv, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Import CSV"), QString(),
                                                          QStringLiteral("CSV Files (*.csv)"));
        if (!path.isEmpty())
            importCsv(path);
    });
    connect(ExportCsv, &QPushButton::clicked, this, [this] {
        const QString path = m_station.platform().SaveFileDialog(
            m_station, {QStringLiteral("Export CSV"), QString(), QStringLiteral("standards.csv"),
                        QStringLiteral("CSV Files (*.csv)")});
        // An empty path means the user gave no file name, so nothing is written and Problem keeps
        // its text.
        if (!path.isEmpty())
            exportCsv(path);
    });
    connect(ok, &QPushButton::clicked, this, &ReferenceStandardsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &ReferenceStandardsDialog::reject);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {AddButton, RemoveButton, UseOnStation, ImportCsv, ExportCsv})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(listLabel);
    layout->addWidget(StandardList);
    layout->addWidget(Problem);
    layout->addLayout(buttons);
    // The starting size follows the font: about 130 average characters wide and 22 text lines
    // high. show may widen it later to fit the columns.
    resize(StandardList->fontMetrics().averageCharWidth() * 130, StandardList->fontMetrics().height() * 22);
}

void ReferenceStandardsDialog::load()
{
    // m_read stays empty when the register cannot be read. The dialog still opens with the reason
    // in Problem, and accept relies on the empty value to refuse saving, since an empty table
    // would otherwise pass for an empty register.
    m_read = m_register->standards();
    if (!m_read) {
        Problem->setText(QStringLiteral("The register could not be read: ") + m_register->error());
        return;
    }
    show(*m_read);
}

void ReferenceStandardsDialog::show(const QList<RecordStandard> &standards)
{
    // The old rows go first, so the table ends up holding just the given standards. Edits not yet
    // taken through entries are lost, which is why importCsv collects them before it calls this.
    StandardList->setRowCount(0);
    for (const RecordStandard &s : standards) {
        const int row = StandardList->rowCount();
        StandardList->insertRow(row);
        const QStringList cells = StandardsCsv::cells(s);
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Right alignment puts the digits of a column under each other; the text columns
            // before index 7 keep the default.
            if (c >= kFirstAccuracyColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            StandardList->setItem(row, c, item);
        }
        // An overdue standard shows it, as the start-up box says it.
        if (s.overdueOn(m_station.calendar().today())) {
            // The due cell's item exists by now because the loop above has set the row's cells;
            // this has to stay after it.
            StandardList->item(row, kDueColumn)->setBackground(kOverdue);
            StandardList->item(row, kDueColumn)->setToolTip(QStringLiteral("Calibration overdue"));
        }
        TableSpeech::sayRowWhole(StandardList, row);
    }
    // The marks come before the columns are measured, since the suffix makes a serial wider.
    markChoices();
    // A stretched last column takes up the spare width, and the header's length would then tell
    // the width of the table instead of what the contents need. Stretching is off while measuring
    // and back on afterwards.
    StandardList->horizontalHeader()->setStretchLastSection(false);
    StandardList->resizeColumnsToContents();
    widenForColumns();
    StandardList->horizontalHeader()->setStretchLastSection(true);
}

void ReferenceStandardsDialog::widenForColumns()
{
    // Every column whole where the screen has the room; on a narrower one the table scrolls sideways.
    const int table = StandardList->horizontalHeader()->length() + 2 * StandardList->frameWidth()
        + StandardList->verticalScrollBar()->sizeHint().width();
    const QMargins margins = layout()->contentsMargins();
    // The screen and the frame are measured on the parent's window where there is one, otherwise
    // on the dialog itself.
    const QWidget *owner = parentWidget() ? parentWidget()->window() : this;
    const QMargins frame = WindowGuard::frameMargins(owner);
    const int room = WindowGuard::availableArea(owner).width() - frame.left() - frame.right();
    // The smaller of need and room wins. A table of 1400 pixels with margins of 9 on each side
    // wants 1418, but with room for 1270 the dialog is made 1270 wide.
    const int wanted = std::min(table + margins.left() + margins.right(), room);
    // The dialog is widened but not narrowed here, so a width the user has dragged larger survives
    // an import.
    if (wanted > width())
        resize(wanted, height());
}

void ReferenceStandardsDialog::markChoices()
{
    // Choices are kept per host and looked up by make and model, giving the chosen serial. When
    // they cannot be read, no row counts as chosen and the marks are taken off.
    const auto chosen = m_register->choices(m_station.results.record().host);
    for (int row = 0; row < StandardList->rowCount(); ++row) {
        QTableWidgetItem *item = StandardList->item(row, kSerialColumn);
        if (!item)
            continue;
        // The old mark is stripped before comparing and before setting the text, so repeated calls
        // neither stack suffixes nor leave a mark on a standard that is no longer chosen.
        const QString serial = item->text().remove(kChosenMark);
        const bool isChosen = chosen && chosen->value(cellText(StandardList, row, kMakeModelColumn)) == serial;
        item->setText(isChosen ? serial + kChosenMark : serial);
    }
}

bool ReferenceStandardsDialog::accuraciesRead()
{
    // Said by the column's title and the cell chosen, which the reader's own message cannot do.
    for (int row = 0; row < StandardList->rowCount(); ++row)
        for (int c = kFirstAccuracyColumn; c < StandardList->columnCount(); ++c) {
            const QString text = cellText(StandardList, row, c);
            std::optional<double> value;
            if (StandardsCsv::readAccuracy(text, &value))
                continue;
            Problem->setText(
                QStringLiteral("Nothing was saved: line %1, column \"%2\": \"%3\" is no accuracy (a number, "
                               "0 or more; empty where none was entered)")
                    .arg(row + 1)
                    .arg(kColumnTitles[c], text));
            // The bad cell becomes the current one, so the user can press Enter in the table and
            // correct it.
            StandardList->setCurrentCell(row, c);
            return false;
        }
    return true;
}

std::optional<QList<RecordStandard>> ReferenceStandardsDialog::entries()
{
    // The accuracies are checked first because this check can name the column and select the cell;
    // the remaining rules are left to the CSV reader.
    if (!accuraciesRead())
        return std::nullopt;
    // The table goes through the CSV reader, so a line is checked as an imported one is.
    QByteArray csv = StandardsCsv::columns().join(QLatin1Char(',')).toUtf8() + "\n";
    for (int row = 0; row < StandardList->rowCount(); ++row) {
        QStringList cells;
        bool typed = false;
        // One non-blank cell is enough to make the row count as typed in, and it then has to pass
        // the reader in full.
        for (int c = 0; c < StandardList->columnCount(); ++c)
            typed = typed || !cellText(StandardList, row, c).isEmpty();
        // A line added and left empty is no standard: a blank line, which keeps the lines' numbers.
        if (!typed) {
            csv += "\n";
            continue;
        }
        // Each cell is quoted, with inner quotes doubled, so commas and quotes in the text
        // survive: Model 2" becomes "Model 2""". The station mark is removed here, so it does not
        // end up in a saved or exported serial.
        for (int c = 0; c < StandardList->columnCount(); ++c)
            cells.append(QLatin1Char('"') + cellText(StandardList, row, c).remove(kChosenMark).replace(
                                                QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'));
        csv += cells.join(QLatin1Char(',')).toUtf8() + "\n";
    }
    QString error;
    const auto standards = StandardsCsv::read(csv, &error);
    if (!standards) {
        // The reader counts its head line; the table's first line is line 1.
        const QRegularExpressionMatch line = QRegularExpression(QStringLiteral("^line (\\d+): (.*)$")).match(error);
        Problem->setText(QStringLiteral("Nothing was saved: ")
                         + (line.hasMatch() ? QStringLiteral("line %1: %2").arg(line.captured(1).toInt() - 1).arg(line.captured(2))
                                            : error));
    }
    return standards;
}

void ReferenceStandardsDialog::addLine()
{
    const int row = StandardList->rowCount();
    StandardList->insertRow(row);
    StandardList->setCurrentCell(row, 0);
    StandardList->editItem(StandardList->item(row, 0));
}

void ReferenceStandardsDialog::removeLine()
{
    const int row = StandardList->currentRow();
    // currentRow is -1 when no cell is current, and then nothing is removed. The register is
    // untouched until OK.
    if (row >= 0)
        StandardList->removeRow(row);
}

void ReferenceStandardsDialog::useOnStation()
{
    const int row = StandardList->currentRow();
    if (row < 0)
        return;
    const QString makeModel = cellText(StandardList, row, kMakeModelColumn);
    const QString serial = cellText(StandardList, row, kSerialColumn).remove(kChosenMark);
    // The choice is handed to the register straight away, while edited lines wait for OK. Cancel
    // therefore does not take it back.
    if (!m_register->choose(m_station.results.record().host, makeModel, serial))
        Problem->setText(QStringLiteral("The choice was not kept: ") + m_register->error());
    // Run after a failure too: the marks are read back from the register, so they show the choice
    // it holds and not the one asked for.
    markChoices();
}

bool ReferenceStandardsDialog::importCsv(const QString &path)
{
    QString error;
    const std::optional<QByteArray> bytes = ReadBoundedFile(path, StandardsCsv::kMaxBytes, &error);
    // File and content are checked before the table is touched, so a file that cannot be read or
    // parsed leaves the lines as they were. Both steps report through the same error text.
    const auto standards = bytes ? StandardsCsv::read(*bytes, &error) : std::nullopt;
    if (!standards) {
        Problem->setText(QStringLiteral("Nothing was imported: ") + error);
        return false;
    }
    // The table's present lines, unsaved edits included, are the base for the merge. If one of
    // them is invalid the import stops, and entries has already named it in Problem.
    auto current = entries();
    if (!current)
        return false;
    // An imported standard replaces the line of its make, model and serial; the others are added.
    for (const RecordStandard &s : *standards) {
        const auto same = std::find_if(current->begin(), current->end(), [&s](const RecordStandard &c) {
            return c.makeModel == s.makeModel && c.serial == s.serial;
        });
        // The search runs over the growing list. With three lines in the table and a file of two,
        // one of them matching, the table ends with four lines and the message counts two.
        if (same != current->end())
            *same = s;
        else
            current->append(s);
    }
    show(*current);
    Problem->setText(QStringLiteral("%1 standard(s) imported; OK keeps them.").arg(standards->size()));
    return true;
}

bool ReferenceStandardsDialog::exportCsv(const QString &path)
{
    const auto standards = entries();
    QString error;
    // The lines are exported as they stand in the table, saved or not. When entries fails, its own
    // message stays in Problem, so the text about the file below is set only for a failed write.
    if (standards && WriteWholeFile(path, StandardsCsv::write(*standards), &error)) {
        Problem->setText(QStringLiteral("%1 standard(s) exported.").arg(standards->size()));
        return true;
    }
    if (standards)
        Problem->setText(QStringLiteral("The file was not written: ") + error);
    return false;
}

void ReferenceStandardsDialog::accept()
{
    // Without the list as first read there is nothing to compare against, and saving would replace
    // standards the user was never shown.
    if (!m_read) {
        Problem->setText(QStringLiteral("The register could not be read when this dialog opened, so nothing is "
                                        "written over it. Close the dialog and open it again."));
        return;
    }
    const auto standards = entries();
    if (!standards)
        return;
    // The register is given the lines as they were read as well as the new ones. The dialog closes
    // only after this succeeds; on failure it stays open with the edits intact.
    if (!m_register->update(*m_read, *standards)) {
        Problem->setText(QStringLiteral("The register was not saved: ") + m_register->error());
        return;
    }
    QDialog::accept();
}

void ReferenceStandardsDialog::edit(Station &station, QWidget *parent)
{
    ReferenceStandardsDialog dialog(station, parent);
    // exec blocks until the dialog is closed. Its result is not needed, because accept has done
    // the saving by then.
    dialog.exec();
}
