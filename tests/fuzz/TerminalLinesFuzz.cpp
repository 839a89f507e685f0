// The terminal in line mode (the console's terminal): the input's first part is what the operator
// types, one message or ":" command a line; the device at the selected address answers every query
// with the next part. The files ":capture" and ":sendfile" name stay in the target's scratch folder.
#include "FuzzSupport.h"
#include "ScriptedScope.h"

#include "support/SimStation.h"
#include "terminal/LineTerminal.h"

#include <QDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kMostReplies = 32;
constexpr int kDeviceAddress = 1;
// The terminal stops at the end of its input; this many lines is far more than a run needs.
constexpr int kMostLines = 256;

// A file the input names for ":capture" or ":sendfile" (in any case) is a plain name in the scratch
// folder, never a path elsewhere on the machine the fuzzer runs on.
QString keptInFolder(const QByteArray &bytes)
{
    QString line = QString::fromUtf8(bytes);
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char(':')))
        return line;
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return line;
    const QString name = trimmed.left(blank).toLower();
    QString argument = trimmed.mid(blank + 1).trimmed();
    argument.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name != QLatin1String(":capture") && name != QLatin1String(":sendfile"))
        return line;
    return name + QLatin1Char(' ') + (argument.isEmpty() ? argument : QDir(Fuzz::scratchFolder()).filePath(argument));
}

struct FileCloser
{
    void operator()(FILE *file) const
    {
        if (file)
            std::fclose(file);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QList<QByteArray> parts = Fuzz::parts(Fuzz::bytes(data, size), kMostReplies + 1);
    QList<QByteArray> lines = parts.takeFirst().split('\n').mid(0, kMostLines);
    QDir().mkpath(Fuzz::scratchFolder());
    SimStation sim;
    sim.bus().attach(kDeviceAddress, std::make_shared<ScriptedScope>(parts));
    std::unique_ptr<FILE, FileCloser> out(std::fopen("/dev/null", "w"));
    if (!out)
        Fuzz::fail("no stream for the terminal");
    LineTerminal terminal(
        sim.station(),
        [&lines](QString *line) {
            if (lines.isEmpty())
                return false;
            *line = keptInFolder(lines.takeFirst());
            return true;
        },
        out.get());
    try {
        terminal.run();
    } catch (const ProgramEnded &) {
    }
    return 0;
}
