/*
 * Releases an instrument by passing its non-zero handle to the driver's ibloc.
 */
#include "equipment/LocalControl.h"

#include "bus/GpibDriver.h"
#include "framework/Station.h"

void ReturnToLocal(Station &station, int device)
{
    if (device != 0)
        station.driver().ibloc(device);
}
