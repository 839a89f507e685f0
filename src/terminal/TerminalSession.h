#pragma once

class Terminal;

// One opening of the Baltrix terminal, from load to unload: finds its device handle and folder, loads
// the start-up list, applies the stored options at the first activation, asks before closing and
// stores the changed options at the end. The window and the console's line mode both run it.

void TerminalLoad(Terminal &t);
// Later activations do nothing.
void TerminalFirstActivate(Terminal &t);
// The close question; true when the window may close, then TerminalUnload runs.
bool TerminalQueryClose(Terminal &t);
void TerminalUnload(Terminal &t);
