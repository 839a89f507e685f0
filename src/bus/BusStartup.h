#pragma once

#include <QString>

class Station;

// Takes control of the bus and lists its listeners; any failure ends the program.
void InitBus(Station &station);

// Finds a device by its reply to idQuery. Markers: idQuery "!..." no device clear, "...!" a failed
// search is not fatal; expected "!..." optional device, "?..." wait 0.1 s before the query, "...!" the
// reply must equal the text exactly. An empty idQuery hands out the first listener. Returns the
// device handle, or 0.
int FindDevice(Station &station, const QString &idQuery, const QString &expected);
