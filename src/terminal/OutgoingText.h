#pragma once

#include <QString>

class Terminal;

// The text of the outgoing box as the program sets it: cleared, put there, or taken from the list.

inline const QString kHelpEntry = QStringLiteral("<Help>");

// The outgoing box: its text set by the program (no entry selected) or an entry chosen (-1: none).
void setOutgoingText(Terminal &t, const QString &text);
void selectEntry(Terminal &t, int index);

// Leading and trailing spaces removed (spaces only).
QString TrimBlanks(const QString &text);
