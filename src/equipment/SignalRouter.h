#pragma once

#include <QString>

class Station;

// Reads the route table "SI5020.cfg" from the calibration folder into RouterConfig; false when the
// file cannot be opened or read.
bool ReadRouterConfig(Station &station);

// Closes the relays for a comma-separated list of route points ("CH1,CALIB"); a leading "-" on a
// point takes only its first relay. Every call opens all relays first; an empty route just opens them.
void SetRoute(Station &station, const QString &route);
// Opens all relays and returns the scanners to local.
void ResetRouter(Station &station);
