#include "about/ShippedLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <vector>

namespace {

// The folders the dynamic linker searches for the program's own dependencies: its run path with
// $ORIGIN expanded, then the system's. Asked of the program itself, because a dlopen under a sanitizer's
// interceptor searches for the interceptor's library instead.
QStringList programSearchPath()
{
    void *program = dlopen(nullptr, RTLD_LAZY);
    if (!program)
        return {};
    QStringList folders;
    Dl_serinfo size{};
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
        auto *info = reinterpret_cast<Dl_serinfo *>(buffer.data());
        info->dls_size = size.dls_size;
        info->dls_cnt = size.dls_cnt;
        if (dlinfo(program, RTLD_DI_SERINFO, info) == 0)
            for (unsigned i = 0; i < info->dls_cnt; ++i)
                folders.append(QFile::decodeName(info->dls_serpath[i].dls_name));
    }
    dlclose(program);
    return folders;
}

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
    for (const QString &folder : programSearchPath()) {
        const QFileInfo found(QDir(folder).filePath(fileName));
        if (found.isFile())
            return found.canonicalFilePath();
    }
    return foundByLinker(fileName);
}
