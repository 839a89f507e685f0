/*
 * Runs the station's terminal callback if one is set, else nothing.
 */
#include "terminal/OpenTerminal.h"

#include "station/Station.h"
#include "station/TerminalState.h"

void OpenTerminal(Station &station)
{
    if (station.terminal.Open)
        station.terminal.Open(station);
}
