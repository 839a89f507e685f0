#include "about/ControlRegistry.h"

#include "core/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <dlfcn.h>

#include <optional>

namespace {

struct Registration
{
    QString classId;
    QString library;
};

std::optional<Registration> lookUp(const QString &progId)
{
    // The file is opened anew at each call, so the lookup after a registration sees what the
    // library has written.
    const QSettings registry(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                 .filePath(QLatin1String(Strivel::RegistryFile)),
                             QSettings::IniFormat);
    Registration entry;
    entry.classId = registry.value(QStringLiteral("ProgID/") + progId).toString();
    // Section names carry no braces: class "{12}" is looked up under "CLSID/12/InprocServer". The
    // entry keeps the braces for the later call into the library.
    QString bare = entry.classId;
    bare.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    if (bare.isEmpty())
        return std::nullopt;
    entry.library = registry.value(QStringLiteral("CLSID/") + bare + QStringLiteral("/InprocServer")).toString();
    if (entry.library.isEmpty())
        return std::nullopt;
    return entry;
}

// Loads a library and finds one of its entry points. The library stays loaded: controls it made may
// live as long as the program.
void *entryPoint(const QString &library, const char *name, QString *problem)
{
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call, and RTLD_LOCAL
    // keeps the library's symbols from libraries loaded after it.
    void *handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *problem = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    void *function = dlsym(handle, name);
    if (!function)
        *problem = library + QStringLiteral(": no ") + QLatin1String(name);
    return function;
}

bool registerLibrary(const QString &library, QString *problem)
{
    // Only a regular file is loaded: a FIFO in its place would block the loader for ever.
    if (!IsRegularFile(library)) {
        *problem = QStringLiteral("no control library at ") + library;
        return false;
    }
    auto *function = reinterpret_cast<Strivel::DllRegisterServerFunction>(entryPoint(library, "DllRegisterServer", problem));
    if (!function)
        return false;
    const Strivel::HResult result = function();
    // The result code tells success; whether the wanted ProgID was among those registered is left
    // to the caller's second lookup.
    if (!Strivel::Succeeded(result))
        *problem = library + QStringLiteral(": registration failed");
    return Strivel::Succeeded(result);
}

} // namespace

Strivel::ClassFactory *FindControlClass(const QString &progId, const QString &shippedLibrary, QString *problem)
{
    QString ignored;
    // Gives the helpers a string to write to even when the caller passed none. It is written on
    // failure and not cleared on success.
    QString &reason = problem ? *problem : ignored;
    std::optional<Registration> entry = lookUp(progId);
    if (!entry || !IsRegularFile(entry->library)) {
        if (!registerLibrary(shippedLibrary, &reason))
            return nullptr;
        entry = lookUp(progId);
        if (!entry) {
            reason = progId + QStringLiteral(" is not registered");
            return nullptr;
        }
    }
    // This uses the library from the registry, which may be another one than the shipped library.
    auto *getClassObject =
        reinterpret_cast<Strivel::DllGetClassObjectFunction>(entryPoint(entry->library, "DllGetClassObject", &reason));
    if (!getClassObject)
        return nullptr;
    void *object = nullptr;
    const QByteArray classId = entry->classId.toLatin1();
    const Strivel::HResult result = getClassObject(classId.constData(), Strivel::ClassFactoryInterfaceId, &object);
    // A success code with a null object also counts as failure, so the caller gets a usable
    // pointer or null.
    if (!Strivel::Succeeded(result) || !object) {
        reason = progId + QStringLiteral(": no class object");
        return nullptr;
    }
    return static_cast<Strivel::ClassFactory *>(object);
}
