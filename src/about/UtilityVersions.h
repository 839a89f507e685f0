#pragma once

#include <QString>

// The version texts (date - version) of the two embedded utilities. They need no window: the main
// window's module-version list reads them, and the utilities' own about boxes show them.

// The Baltrix terminal's version text.
QString TerminalVersion();
// The error-log viewer's version text.
QString VerErr();
