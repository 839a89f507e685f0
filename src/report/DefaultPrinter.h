#pragma once

#include <QString>

// The user's default print destination as the print system keeps it (the system default, or the
// user's own choice in ~/.cups/lpoptions), "" when there is none. Printing never changes it.
QString DefaultDestination();
