// The signal router's route table, "SI5020.cfg" in the calibration folder, as the run reads it and
// then closes the relays of the routes the procedures ask for.
#include "FuzzSupport.h"

#include "core/DataFolders.h"
#include "equipment/SignalRouter.h"
#include "support/SimStation.h"
#include "station/Roster.h"

#include <QDir>

namespace {

constexpr int kRouterAddress1 = 7;
constexpr int kRouterAddress2 = 8;
// Routes as the procedures name them, the one-relay form and a point no table has among them.
const char *const kRoutes[] = {"CH1,CALIB", "CH2", "-CH3,GEN", "CH4,EXT,TRIG", "NOWHERE", ""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QDir().mkpath(CalibrationFolder());
    Fuzz::writeFile(QDir(CalibrationFolder()).filePath(QStringLiteral("SI5020.cfg")), Fuzz::bytes(data, size));
    SimStation sim;
    Station &station = sim.station();
    if (!ReadRouterConfig(station))
        Fuzz::fail("a route table on disk was not read");
    station.roster.RouterDevice1 = static_cast<int16_t>(sim.openDevice(kRouterAddress1));
    station.roster.RouterDevice2 = static_cast<int16_t>(sim.openDevice(kRouterAddress2));
    try {
        for (const char *route : kRoutes)
            SetRoute(station, QString::fromLatin1(route));
        ResetRouter(station);
    } catch (const ProgramEnded &) {
    }
    return 0;
}
