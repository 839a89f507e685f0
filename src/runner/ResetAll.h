#pragma once

class Station;

// Returns all test equipment to its idle state.
void ResetAll(Station &station);
