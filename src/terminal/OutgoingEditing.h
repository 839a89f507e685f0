#pragma once

#include <QChar>
#include <QString>

class Terminal;

// The operator's edits in the outgoing box: a typed character (returned as it goes in; Enter sends),
// a new text, a released key (its key code, which may complete the text from the list), a choice from
// the drop-down, focus lost.

QChar OutgoingKeyPress(Terminal &t, QChar typed);
void OutgoingTextEdited(Terminal &t, const QString &text);
void OutgoingKeyUp(Terminal &t, int keyCode);
void OutgoingChosen(Terminal &t, int index);
void OutgoingFocusLost(Terminal &t);
