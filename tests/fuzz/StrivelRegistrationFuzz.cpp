// The control registry the Strivel control is found through (its ProgID, class and library path,
// which goes to dlopen), as the about box reads it. The library the program ships is missing here, so
// only what the file names is tried.
#include "FuzzSupport.h"

#include "about/ControlRegistry.h"
#include "strivel/StrivelApi.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                             .filePath(QLatin1String(Strivel::RegistryFile));
    QDir().mkpath(QFileInfo(path).path());
    Fuzz::writeFile(path, Fuzz::bytes(data, size));
    QString problem;
    const QString missing = QDir(Fuzz::scratchFolder()).filePath(QStringLiteral("no-such-library.so"));
    if (!FindControlClass(QLatin1String(Strivel::ProgId), missing, &problem) && problem.isEmpty())
        Fuzz::fail("no control and no reason");
    return 0;
}
