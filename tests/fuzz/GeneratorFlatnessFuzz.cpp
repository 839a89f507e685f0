// The generator's flatness table ("<generator>.dat" in the calibration folder), as the run loads it when
// automatic mode is accepted. The first byte chooses the generator (an SG 5030 has fewer points).
#include "FuzzSupport.h"

#include "core/DataFolders.h"
#include "equipment/CompensationFiles.h"
#include "support/SimStation.h"
#include "station/Roster.h"
#include "station/TestState.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QDir().mkpath(CalibrationFolder());
    Fuzz::writeFile(QDir(CalibrationFolder()).filePath(QStringLiteral("SG503.dat")), Fuzz::bytes(data + 1, size - 1));
    SimStation sim;
    Station &station = sim.station();
    station.roster.SGName = QStringLiteral("SG503");
    station.roster.SGModel = (data[0] & 1) ? 5030 : 503;
    station.roster.SkewFileName.clear();
    try {
        LoadCompFiles(station);
    } catch (const ProgramEnded &) {
        return 0;
    }
    if (!station.tests.CompDataLoaded && sim.op().questions().isEmpty())
        Fuzz::fail("a flatness table refused without a word");
    return 0;
}
