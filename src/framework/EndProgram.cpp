/*
 * Runs the optional beforeEnd hook, then ends through the terminator.
 */
#include "framework/EndProgram.h"

#include "framework/Station.h"

#include <cstdlib>

void EndProgram(Station &station, int code)
{
    if (station.beforeEnd)
        station.beforeEnd();
    if (station.terminator)
        station.terminator(code);
    // Reached without a terminator, or when one returns, so the function itself never returns.
    std::exit(code);
}
