#include "about/ShippedLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>

namespace {

// The dynamic linker searches the run path of the object that calls dlopen: this code is linked into the
// program, so the program's own run path applies.
QString foundByLinker(const QString &fileName)
{
    void *handle = dlopen(QFile::encodeName(fileName).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        return {};
    QString path;
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
        path = QFileInfo(QFile::decodeName(map->l_name)).canonicalFilePath();
    dlclose(handle);
    return path;
}

} // namespace

QString ShippedLibrary(const QString &fileName)
{
    const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()).filePath(fileName));
    if (beside.isFile())
        return beside.filePath();
    return foundByLinker(fileName);
}
