#include "core/ui/TableSpeech.h"

#include <QSignalBlocker>
#include <QStringList>
#include <QTableWidget>

void TableSpeech::sayRowWhole(QTableWidget *table, int row)
{
    QStringList spoken;
    for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem *header = table->horizontalHeaderItem(c);
        const QTableWidgetItem *cell = table->item(row, c);
        const QString text = cell ? cell->text() : QString();
        spoken.append((header ? header->text() : QString()) + QStringLiteral(": ")
                      + (text.isEmpty() ? QStringLiteral("none") : text));
    }
    const QString whole = spoken.join(QStringLiteral(", "));
    // Setting the text changes the items: that is no edit to answer again.
    const QSignalBlocker quiet(table);
    for (int c = 0; c < table->columnCount(); ++c)
        if (QTableWidgetItem *cell = table->item(row, c))
            cell->setData(Qt::AccessibleTextRole, whole);
}

void TableSpeech::keepRowsWhole(QTableWidget *table)
{
    for (int row = 0; row < table->rowCount(); ++row)
        sayRowWhole(table, row);
    QObject::connect(table, &QTableWidget::itemChanged, table,
                     [table](QTableWidgetItem *item) { sayRowWhole(table, item->row()); });
}
