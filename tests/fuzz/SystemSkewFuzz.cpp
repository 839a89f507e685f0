// The system skew table, "SysSkew.dat" in the calibration folder, as the run loads it when automatic
// mode is accepted (beside a good flatness table, so only the skew table's reading is tried).
#include "FuzzSupport.h"

#include "core/DataFolders.h"
#include "equipment/CompensationFiles.h"
#include "support/SimStation.h"
#include "station/Roster.h"
#include "station/TestState.h"

#include <QDir>

namespace {

QByteArray goodFlatness()
{
    QByteArray table;
    for (int point = 0; point < Roster::kCompPoints; ++point)
        table += "0.98, 1.02\n";
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QDir folder(CalibrationFolder());
    QDir().mkpath(folder.path());
    Fuzz::writeFile(folder.filePath(QStringLiteral("SG503.dat")), goodFlatness());
    Fuzz::writeFile(folder.filePath(QStringLiteral("SysSkew.dat")), Fuzz::bytes(data, size));
    SimStation sim;
    Station &station = sim.station();
    station.roster.SGName = QStringLiteral("SG503");
    station.roster.SGModel = 503;
    station.roster.SkewFileName = QStringLiteral("SysSkew.dat");
    try {
        LoadCompFiles(station);
    } catch (const ProgramEnded &) {
        return 0;
    }
    if (!station.tests.CompDataLoaded)
        Fuzz::fail("the good flatness table was not loaded");
    if (!station.tests.SkewDataLoaded && sim.op().questions().isEmpty())
        Fuzz::fail("a skew table refused without a word");
    return 0;
}
