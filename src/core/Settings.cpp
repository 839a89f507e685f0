#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kOrganisation = QStringLiteral("Osvanti");

QString settingsKey(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

// The store is read whole as soon as it is opened; a file of it that is a FIFO would block the program
// and a device such as /dev/zero never end. Such a store is refused before it is read: the defaults hold
// and nothing is written.
bool storeIsRegular(const QString &application)
{
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        const QDir dir(folder);
        for (const QString &name : {kOrganisation + QLatin1Char('/') + application, kOrganisation}) {
            const QFileInfo file(dir.filePath(name + QStringLiteral(".ini")));
            if (file.exists() && !file.isFile()) {
                qWarning("The settings file %s is not a regular file; it is not read.", qPrintable(file.filePath()));
                return false;
            }
        }
    }
    return true;
}

} // namespace

QString GetSetting(const QString &application, const QString &section, const QString &key,
                   const QString &defaultValue)
{
    if (!storeIsRegular(application))
        return defaultValue;
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganisation, application);
    return settings.value(settingsKey(section, key), defaultValue).toString();
}

void SaveSetting(const QString &application, const QString &section, const QString &key, const QString &value)
{
    if (!storeIsRegular(application))
        return;
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganisation, application);
    settings.setValue(settingsKey(section, key), value);
}

void DeleteSetting(const QString &application, const QString &section, const QString &key)
{
    if (!storeIsRegular(application))
        return;
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganisation, application);
    settings.remove(settingsKey(section, key));
}
