#include "terminal/OpenTerminal.h"

#include "station/Station.h"

void OpenTerminal(Station &station)
{
    if (station.terminal.Open)
        station.terminal.Open(station);
}
