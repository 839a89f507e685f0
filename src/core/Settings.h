#pragma once

#include <QString>
#include <QVariant>

// The per-user settings store, addressed by application, section and key ("Osvanti PV", "Settings",
// "SkipSplash"). INI files under the organisation "Osvanti"; XDG_CONFIG_HOME moves them.
QString GetSetting(const QString &application, const QString &section, const QString &key,
                   const QString &defaultValue = QString());
void SaveSetting(const QString &application, const QString &section, const QString &key, const QString &value);
void DeleteSetting(const QString &application, const QString &section, const QString &key);
