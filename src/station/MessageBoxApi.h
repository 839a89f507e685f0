#pragma once

#include <QString>

class Station;

// Every message and question to the operator goes through here; returns the button code.
int ShowMessage(Station &station, const QString &text, int flags, const QString &title);

// The non-modal information note.
void ShowInfo(Station &station, const QString &text);
