#pragma once

#include "sim/Si5020Scanner.h"

// Tektronix SI 5010 scanner: the same relay commands as the SI 5020 under its own identification.
// The program uses it only as a lone router, which it cannot route through.
class Si5010Scanner : public Si5020Scanner
{
public:
    Si5010Scanner();
};
