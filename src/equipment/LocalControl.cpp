/*
 * Sends go-to-local through the station's GPIB driver, skipping absent instruments.
 */
#include "equipment/LocalControl.h"

#include "station/GpibDriver.h"
#include "station/Station.h"

void ReturnToLocal(Station &station, int device)
{
    if (device != 0)
        station.driver().ibloc(device);
}
