#include "verification/TestRegistry.h"

#include "framework/Station.h"

void RegisterTests(Station &station)
{
    (void)station;
}
