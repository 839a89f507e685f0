#pragma once

#include <QString>

class Station;

// The oscilloscope's signal-path compensation. duration: the expected minutes as text; a positive
// value asks first and states it, "0" asks without it, "" asks nothing, a negative value asks nothing
// and shows its magnitude in the progress text. Results go to the operator, TestAborted and
// SequenceActive.
void SelfCal(Station &station, const QString &duration);
// The menu item "&Self Cal (SPC)".
void SelfCal(Station &station);
