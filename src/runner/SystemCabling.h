#pragma once

#include <QString>

class Station;

// The cabling of an automatic bench: the system cables on the inputs, AUX TRIG and PROBE COMP.
QString CablingInstruction(int scopeType);

// Asks the technician to connect the system cabling ("Setup").
void ShowSystemCabling(Station &station);
