/*
 * Works out the data folder and the calibration folder, which is the data folder while the
 * settings name no other.
 */
#include "framework/DataFolders.h"

#include "framework/Settings.h"

#include <QDir>
#include <QStandardPaths>

QString DataFolder()
{
    // This location is shared between applications, hence the subfolder. Only the path is built;
    // no folder is created.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Osvanti PV"));
}

QString CalibrationFolder()
{
    const QString folder = GetSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"),
                                      QStringLiteral("CalibrationFolder"));
    return folder.isEmpty() ? DataFolder() : folder;
}
