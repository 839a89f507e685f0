/*
 * Calls the station's terminal opener, or does nothing when none is set.
 */
#include "terminal/OpenTerminal.h"

#include "framework/Station.h"

void OpenTerminal(Station &station)
{
    if (station.terminal.Open)
        station.terminal.Open(station);
}
