// The four entry points of a self-registering in-process control server.
#include "strivel/ClassObject.h"
#include "strivel/Registration.h"
#include "strivel/ServerLocks.h"
#include "strivel/StrivelApi.h"

#include <QFileInfo>

#include <dlfcn.h>

// C linkage keeps the names unmangled for dlsym, and default visibility exports them even from a
// build that hides its symbols.
#define STRIVEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The file this library was loaded from.
QString libraryPath()
{
    // Looking up the address of a function in this library yields the library's own file, not the
    // host program's.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&libraryPath), &info) == 0 || !info.dli_fname)
        return {};
    const QFileInfo file(QString::fromLocal8Bit(info.dli_fname));
    const QString canonical = file.canonicalFilePath();
    // The canonical path is empty when the file no longer exists under that name; the absolute
    // path then stands in.
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

} // namespace

STRIVEL_EXPORT Strivel::HResult DllRegisterServer()
{
    const QString path = libraryPath();
    if (path.isEmpty())
        return Strivel::RegisterClassFailed;
    return WriteRegistration(path);
}

STRIVEL_EXPORT Strivel::HResult DllUnregisterServer()
{
    return RemoveRegistration();
}

STRIVEL_EXPORT Strivel::HResult DllGetClassObject(const char *classId, const char *interfaceId, void **object)
{
    if (!object)
        return Strivel::InvalidPointer;
    *object = nullptr;
    if (!SameIdentifier(classId, Strivel::ClassId))
        return Strivel::ClassNotAvailable;
    if (!SameIdentifier(interfaceId, Strivel::ClassFactoryInterfaceId))
        return Strivel::NoInterface;
    // Handing out the factory adds no reference, so a host that keeps it without a control needs
    // LockServer(true) to hold the library.
    Strivel::ClassFactory *factory = &ClassObject::instance();
    *object = factory;
    return Strivel::Ok;
}

STRIVEL_EXPORT Strivel::HResult DllCanUnloadNow()
{
    // OkFalse also passes Succeeded(), so a host has to compare the result with Ok.
    return ServerInUse() ? Strivel::OkFalse : Strivel::Ok;
}
