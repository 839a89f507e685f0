#pragma once

class Station;

// Puts the catalogue's test procedures and the self calibration into the station.
void RegisterTests(Station &station);
