// The log import ("&Import/Append to Existing File"): a ".log" and its ".tst" as found on disk.
// Input: the ".log" bytes, then (after the separator) the ".tst" bytes; without a separator there is
// no ".tst" file.
#include "FuzzSupport.h"

#include "station/TestCatalogue.h"
#include "report/LogFile.h"
#include "support/SimStation.h"
#include "station/LogState.h"
#include "station/ScopeState.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> files = Fuzz::parts(Fuzz::bytes(data, size), 2);
    SimStation sim;
    Station &station = sim.station();
    NameTests(station);
    station.scope.ScopeModel = QStringLiteral("TDS 420A");
    station.scope.LogFolder = QStringLiteral("LOG420A");
    const QDir folder(LogFolderPath(station));
    QDir().mkpath(folder.path());
    Fuzz::writeFile(folder.filePath(QStringLiteral("FUZZ.log")), files[0]);
    QFile::remove(folder.filePath(QStringLiteral("FUZZ.tst")));
    if (files.size() > 1)
        Fuzz::writeFile(folder.filePath(QStringLiteral("FUZZ.tst")), files[1]);

    sim.forms().queueOpenLog(QStringLiteral("FUZZ"));
    AppendLogFile(station);
    // Appending after the import is part of it: the imported text must take a new line.
    if (station.log.LogActive)
        WriteLogLine(station, QStringLiteral("Appended line"));
    ShutLogFile(station);
    return 0;
}
