#pragma once

class Station;

// Trigger level at DC: the level the main and delayed triggers settle on for a 0.3 V input, both slopes.
void TrigLvl(Station &station);
