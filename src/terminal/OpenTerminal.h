#pragma once

class Station;

// The main window's "&Baltrix": opens the terminal in the front end that runs.
void OpenTerminal(Station &station);
