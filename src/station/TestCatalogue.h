#pragma once

#include <QStringList>

#include <QString>

class Station;

// The nine tests, their verdicts and the status panel.

// The nine tests' names in the catalogue's order (what a whole verification runs).
QStringList CatalogueTestNames();
// Fills TestNames(1..9).
void NameTests(Station &station);
// "FAIL", "N/A", "PASS" for -1, 0, 1; a damaged value is shown as such.
QString StatusText(int status);
// Redraws the panel's lines and counts from TestStatus.
void TestStatusUpdate(Station &station);
// Shows the panel if hidden, hides it if shown (menu "&Show Test Status" and the "&Hide Status" button).
void ShowTestStatus(Station &station);
// Asks before the display and the verdicts are wiped; true to go on.
bool ClearScreenQuery(Station &station);
// Menu "&Clear Display/Status" and the panel's "&Clear Display".
void ClearTests(Station &station);
// Empties the display and disables "&Print".
void ClearDisplay(Station &station);
