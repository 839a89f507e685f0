#pragma once

class QTableWidget;

// A screen reader hears a table's row whole at any of its cells: each column's name with its cell, in
// order ("Test: Offset, Row: CH1 1 mV/div, ..."), not the one cell alone.
namespace TableSpeech {

// Gives every cell of the row the whole row as its accessible text.
void sayRowWhole(QTableWidget *table, int row);
// Every row now, and a row again whenever one of its cells changes (an edited register).
void keepRowsWhole(QTableWidget *table);

} // namespace TableSpeech
