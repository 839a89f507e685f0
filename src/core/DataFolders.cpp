#include "core/DataFolders.h"

#include "core/Settings.h"

#include <QDir>
#include <QStandardPaths>

QString DataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Osvanti PV"));
}

QString CalibrationFolder()
{
    const QString folder = GetSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"),
                                      QStringLiteral("CalibrationFolder"));
    // A relative folder is taken in the data folder, not wherever the program was started from.
    return folder.isEmpty() ? DataFolder() : QDir(DataFolder()).filePath(folder);
}
