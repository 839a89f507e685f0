/*
 * Writes and removes the library's entries in the per-user INI registry through which hosts find
 * the control. DllRegisterServer passes in the library's path, and a lookup can go from ProgID to
 * class id to that path. Both operations build their keys with the same helpers, so removal
 * reaches the groups that registration wrote, and both end in finish(), which turns the state of
 * the file into a result code.
 */
#include "strivel/Registration.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString registryPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QLatin1String(Strivel::RegistryFile));
}

// An identifier as a group name: no braces.
QString groupOf(const char *kind, const char *id)
{
    // Kind "CLSID" and id "{12-AB}" give "CLSID/12-AB". Letter case is kept as it is.
    QString bare = QLatin1String(id);
    bare.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    return QLatin1String(kind) + QLatin1Char('/') + bare;
}

Strivel::HResult finish(QSettings &registry)
{
    // Without the sync the changes could still be waiting in memory, and a failed write would go
    // unreported.
    registry.sync();
    return registry.status() == QSettings::NoError ? Strivel::Ok : Strivel::RegisterClassFailed;
}

} // namespace

Strivel::HResult WriteRegistration(const QString &libraryPath)
{
    QSettings registry(registryPath(), QSettings::IniFormat);
    if (!registry.isWritable())
        return Strivel::RegisterClassFailed;
    // The value keeps its braces, unlike the group names, so a reader has to strip them to reach
    // the CLSID group.
    registry.setValue(QStringLiteral("ProgID/") + QLatin1String(Strivel::ProgId), QLatin1String(Strivel::ClassId));

    registry.beginGroup(groupOf("CLSID", Strivel::ClassId));
    registry.setValue(QStringLiteral("Name"), QLatin1String(Strivel::ClassName));
    registry.setValue(QStringLiteral("ProgID"), QLatin1String(Strivel::ProgId));
    registry.setValue(QStringLiteral("InprocServer"), libraryPath);
    registry.setValue(QStringLiteral("TypeLib"), QLatin1String(Strivel::TypeLibId));
    registry.setValue(QStringLiteral("Interface"), QLatin1String(Strivel::DefaultInterfaceId));
    registry.setValue(QStringLiteral("EventInterface"), QLatin1String(Strivel::EventInterfaceId));
    registry.setValue(QStringLiteral("Control"), true);
    // Each group is closed before the next opens; otherwise the next would nest inside it and its
    // path would be wrong.
    registry.endGroup();

    registry.beginGroup(groupOf("TypeLib", Strivel::TypeLibId));
    registry.setValue(QStringLiteral("Name"), QLatin1String(Strivel::TypeLibName));
    registry.setValue(QStringLiteral("InprocServer"), libraryPath);
    registry.endGroup();

    // Interface entries carry no library path of their own; their TypeLib value leads to the group
    // that has it.
    for (const auto &[id, name] : {std::pair{Strivel::DefaultInterfaceId, "_LineSeparator"},
                                   std::pair{Strivel::EventInterfaceId, "__LineSeparator"}}) {
        registry.beginGroup(groupOf("Interface", id));
        registry.setValue(QStringLiteral("Name"), QLatin1String(name));
        registry.setValue(QStringLiteral("TypeLib"), QLatin1String(Strivel::TypeLibId));
        registry.endGroup();
    }
    return finish(registry);
}

Strivel::HResult RemoveRegistration()
{
    QSettings registry(registryPath(), QSettings::IniFormat);
    // Removing a group's key takes everything below it, and a key that is absent is simply passed
    // over. The stored library path is not compared, so entries written by another copy of the
    // library go as well.
    registry.remove(QStringLiteral("ProgID/") + QLatin1String(Strivel::ProgId));
    registry.remove(groupOf("CLSID", Strivel::ClassId));
    registry.remove(groupOf("TypeLib", Strivel::TypeLibId));
    registry.remove(groupOf("Interface", Strivel::DefaultInterfaceId));
    registry.remove(groupOf("Interface", Strivel::EventInterfaceId));
    return finish(registry);
}
