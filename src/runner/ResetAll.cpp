/*
 * Resets the calibrator and the generators first, pauses, and only then resets the router, showing
 * the hourglass pointer until all of them are done.
 */
#include "runner/ResetAll.h"

#include "bus/DeviceMessaging.h"
#include "equipment/Calibrator.h"
#include "equipment/SignalGenerator.h"
#include "equipment/SignalRouter.h"
#include "station/MainView.h"
#include "station/Station.h"

void ResetAll(Station &station)
{
    station.view().setMousePointer(MainView::Pointer::Hourglass);
    ResetCalibrator(station);
    ResetCalGenerator(station);
    ResetSG(station);
    Pause(station, 1);
    ResetRouter(station);
    station.view().setMousePointer(MainView::Pointer::Default);
}
