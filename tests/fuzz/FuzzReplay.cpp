// The replayer of the ordinary build: `fuzz_replay TARGET PATH...` sends every file named, or every file
// under every folder named (hidden files and subfolders too), through the target once. A fault found by
// fuzzing stays found.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {

// No corpus file is larger than this (the largest stand one byte past a reader's 1 MiB bound); a larger
// one is a mistake in the corpus, not an input.
constexpr qint64 kMaxInputBytes = 2 * 1024 * 1024;

QStringList inputsOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return {path};
    // libFuzzer keeps what it finds under names starting with anything, a dot included; an input
    // missed here would be a fault found once and then forgotten.
    QStringList files;
    QDirIterator walk(path, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files.append(walk.next());
    files.sort();
    return files;
}

const FuzzTarget *targetNamed(const char *name)
{
    for (const FuzzTarget &target : FuzzTargets()) {
        if (std::strcmp(target.name, name) == 0)
            return &target;
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    const FuzzTarget *target = argc > 1 ? targetNamed(argv[1]) : nullptr;
    if (!target) {
        std::fprintf(stderr, "usage: fuzz_replay TARGET PATH...; targets:");
        for (const FuzzTarget &each : FuzzTargets())
            std::fprintf(stderr, " %s", each.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        for (const QString &path : inputsOf(QString::fromLocal8Bit(argv[i]))) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxInputBytes) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray data = file.readAll();
            std::fprintf(stderr, "%s\n", qPrintable(path));
            target->run(reinterpret_cast<const uint8_t *>(data.constData()), static_cast<size_t>(data.size()));
            ++count;
        }
    }
    std::fprintf(stderr, "%d inputs replayed\n", count);
    return count > 0 ? 0 : 1;
}
