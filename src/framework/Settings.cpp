/*
 * Reads, writes and removes single text settings in the user's INI files, one file per application
 * name. Each call opens its own QSettings, whose destructor writes pending changes, so no state is
 * held between calls.
 */
#include "framework/Settings.h"

#include <QSettings>

namespace {

QString settingsKey(const QString &section, const QString &key)
{
    // Section "Settings" and key "ResultsDatabase" give "Settings/ResultsDatabase", which the INI
    // format stores as ResultsDatabase under [Settings].
    return section + QLatin1Char('/') + key;
}

} // namespace

QString GetSetting(const QString &application, const QString &section, const QString &key,
                   const QString &defaultValue)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Osvanti"), application);
    return settings.value(settingsKey(section, key), defaultValue).toString();
}

void SaveSetting(const QString &application, const QString &section, const QString &key, const QString &value)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Osvanti"), application);
    settings.setValue(settingsKey(section, key), value);
}

void DeleteSetting(const QString &application, const QString &section, const QString &key)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Osvanti"), application);
    settings.remove(settingsKey(section, key));
}
