#pragma once

class Station;

// Delta time measurement: the period of time markers on CH1, measured with averaging at a fast sweep.
void DeltaTime(Station &station);
