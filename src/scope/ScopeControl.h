#pragma once

#include <QString>

class Station;

// Reads the model from the oscilloscope's identification and refuses models the program does not
// know (the program ends).
void IdentifyScope(Station &station);
// The firmware version: up to 5 characters after "FV:v" in the identification reply.
QString ReadScopeFirmware(Station &station);
// The initialisation at the first activation of the main window.
void InitScope(Station &station);
// The reset before and after every test.
void ResetScope(Station &station);
// "CH 1 ".."CH 4", "EXT", "EXT/10", padded or cut to exactly 6 characters.
QString ChannelLabel(int n);

// Facts derived from the model code.
int ChannelCount(int scopeType);
bool IsASeries(int scopeType);
