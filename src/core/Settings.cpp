#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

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

// A settings file is a few kilobytes; more than this is not read line by line.
constexpr qint64 kMostSettingsBytes = 1 << 20;

// The text after "key=" in the section, as written in the file, or a null string.
QString writtenText(const QString &fileName, const QString &section, const QString &key)
{
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    QString current;
    for (const QByteArray &raw : file.read(kMostSettingsBytes).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            current = line.mid(1, line.size() - 2).trimmed();
        else if (current.compare(section, Qt::CaseInsensitive) == 0 && line.section(QLatin1Char('='), 0, 0).trimmed() == key)
            return line.section(QLatin1Char('='), 1).trimmed();
    }
    return {};
}

// The INI format reads a value with a comma that is not in quotes as a list. Every value of ours is one
// text (an address of several hosts, a name, a postal address): such a value is taken as written.
QString wholeText(const QSettings &settings, const QString &fullKey, const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QStringList)
        return value.toString();
    const QString written =
        writtenText(settings.fileName(), fullKey.section(QLatin1Char('/'), 0, 0), fullKey.section(QLatin1Char('/'), 1));
    // Quotes or escapes in the written text are the format's own: then the parts are joined.
    if (!written.isNull() && !written.contains(QLatin1Char('"')) && !written.contains(QLatin1Char('\\')))
        return written;
    return value.toStringList().join(QStringLiteral(", "));
}

// Before the store writes the file anew, a value it read as a list becomes the one text it was
// written as, so the rewrite keeps it whole.
void keepWhole(QSettings &settings)
{
    for (const QString &key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        if (value.metaType().id() == QMetaType::QStringList)
            settings.setValue(key, wholeText(settings, key, value));
    }
}

} // namespace

QString GetSetting(const QString &application, const QString &section, const QString &key,
                   const QString &defaultValue)
{
    if (!storeIsRegular(application))
        return defaultValue;
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganisation, application);
    const QString fullKey = settingsKey(section, key);
    return wholeText(settings, fullKey, settings.value(fullKey, defaultValue));
}

void SaveSetting(const QString &application, const QString &section, const QString &key, const QString &value)
{
    if (!storeIsRegular(application))
        return;
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganisation, application);
    keepWhole(settings);
    settings.setValue(settingsKey(section, key), value);
}

void DeleteSetting(const QString &application, const QString &section, const QString &key)
{
    if (!storeIsRegular(application))
        return;
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganisation, application);
    keepWhole(settings);
    settings.remove(settingsKey(section, key));
}
