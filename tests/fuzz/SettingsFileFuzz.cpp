// The whole settings file ("Osvanti/Osvanti PV.ini" in the configuration folder), as the program's
// readers of it take their values at start-up and on use: the results database and spool, the data
// and calibration folders, the update server, the laboratory's details and the author's address.
#include "FuzzSupport.h"

#include "about/AboutText.h"
#include "about/UpdateCheck.h"
#include "core/DataFolders.h"
#include "results/RunResults.h"
#include "station/DatabaseTarget.h"
#include "station/Laboratory.h"

#include <QDir>
#include <QStandardPaths>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QDir folder(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                          .filePath(QStringLiteral("Osvanti")));
    QDir().mkpath(folder.path());
    Fuzz::writeFile(folder.filePath(QStringLiteral("Osvanti PV.ini")), Fuzz::bytes(data, size));
    const DatabaseTarget target = ResultsDatabaseTarget();
    target.displayName();
    ResultsSpoolFolder();
    DataFolder();
    CalibrationFolder();
    ServerUrl(UpdateHost(), QStringLiteral("/versions.txt"));
    MailtoUrl(AuthorEmail());
    AuthorCredit();
    const Laboratory lab = Laboratory::load(QStringLiteral("Osvanti PV"));
    if (!std::isfinite(lab.temperatureLow) || !std::isfinite(lab.temperatureHigh))
        Fuzz::fail("a laboratory temperature that is no number");
    return 0;
}
