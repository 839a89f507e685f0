/*
 * Translates named route points into relay commands for one or two scanners. ReadRouterConfig
 * joins the file's lines into one text of "NAME:codes;" entries in the Roster, and SetRoute looks
 * names up there, shares the relay codes out between the scanners and sends each its command. The
 * table must be loaded before SetRoute can resolve a name. All names are resolved before the first
 * write, so an unknown point leaves the relays as they were.
 */
#include "equipment/SignalRouter.h"

#include "bus/DeviceMessaging.h"
#include "core/MessageFlags.h"
#include "equipment/LocalControl.h"
#include "core/DataFolders.h"
#include "station/MessageBoxApi.h"
#include "core/RegularFile.h"
#include "station/Station.h"
#include "station/Roster.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

const QString kConfigFileName = QStringLiteral("SI5020.cfg");
// A route table is a few hundred characters; reading stops here so a wrong file cannot eat memory.
constexpr qsizetype kMaxConfigChars = 1 << 20;
constexpr qint64 kReadPiece = 4096;

void appendEntry(QString &config, QString entry)
{
    // SetRoute finds the end of an entry by its semicolon, so a line such as "CH1:A1C3" must gain
    // one before the next line is joined on.
    if (!entry.endsWith(QLatin1Char(';')))
        entry += QLatin1Char(';');
    config += entry;
}

// One line of the file, its line end removed; lines ended by a lone CR count as lines too.
void appendConfigLine(QString &config, QByteArray line)
{
    // The LF goes first and then the CR before it, so a CRLF line does not leave an empty entry
    // behind.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    for (const QByteArray &part : line.split('\r'))
        appendEntry(config, QString::fromLatin1(part));
}

// One relay code goes to the scanner it belongs to, renamed for the second scanner (C3 -> A3, D3 -> B3).
void addRelay(QStringList &first, QStringList &second, const QString &code)
{
    QStringList *list = &first;
    QString relay = code;
    if (!code.startsWith(QLatin1Char('A')) && !code.startsWith(QLatin1Char('B'))) {
        list = &second;
        relay = (code.contains(QLatin1Char('C')) ? QStringLiteral("A") : QStringLiteral("B")) + code.mid(1);
    }
    // Route points may share a relay; it is listed once per scanner.
    if (!list->contains(relay))
        list->append(relay);
}

QString scannerCommand(const QStringList &relays)
{
    // An empty list still sends INIT, which opens relays left closed by the previous route. With
    // relays A1 and B3 the text is "INIT;CLOSE A1,B3,".
    if (relays.isEmpty())
        return QStringLiteral("INIT");
    return QStringLiteral("INIT;CLOSE ") + relays.join(QLatin1Char(',')) + QLatin1Char(',');
}

} // namespace

bool ReadRouterConfig(Station &station)
{
    QString &config = station.roster.RouterConfig;
    config.clear();
    const QString path = QDir(CalibrationFolder()).filePath(kConfigFileName);
    QFile file(path);
    if (!IsRegularFile(path) || !file.open(QIODevice::ReadOnly))
        return false;

    QByteArray line;
    while (config.size() < kMaxConfigChars) {
        const QByteArray piece = file.readLine(kReadPiece);
        if (piece.isEmpty()) {
            // readLine returns an empty piece both at the end and on a fault. On a fault the
            // partial table is dropped, so a shortened one is not used.
            if (file.error() != QFileDevice::NoError) {
                config.clear();
                return false;
            }
            // The last line may have no line end and is still waiting here.
            if (!line.isEmpty())
                appendConfigLine(config, line);
            break;
        }
        line += piece;
        // A line longer than one piece is collected over several reads, up to the same character
        // limit.
        if (!line.endsWith('\n') && line.size() < kMaxConfigChars)
            continue;
        appendConfigLine(config, line);
        line.clear();
    }
    return true;
}

void SetRoute(Station &station, const QString &route)
{
    const Roster &roster = station.roster;
    if (roster.RouterDevice1 == 0)
        return;
    if (route.isEmpty()) {
        ResetRouter(station);
        return;
    }

    QString points = route;
    if (!points.endsWith(QLatin1Char(',')))
        points += QLatin1Char(',');
    points = points.toUpper();
    // The leading semicolon lets the first entry match a ";NAME:" key like the others, and the
    // key's delimiters stop "CH1" from matching inside a longer name. Route names were raised to
    // upper case but the table is not, so its names must be in capitals.
    const QString table = QLatin1Char(';') + roster.RouterConfig;

    QStringList first;
    QStringList second;
    QStringList names = points.split(QLatin1Char(','));
    names.removeLast(); // after the final ","
    for (QString name : names) {
        const bool partial = name.startsWith(QLatin1Char('-'));
        if (partial)
            name.remove(0, 1);
        const QString key = QLatin1Char(';') + name + QLatin1Char(':');
        const qsizetype at = table.indexOf(key);
        if (at < 0) {
            ShowMessage(station, QStringLiteral("SI 5020 Unsupported command: ") + name, MessageFlags::Critical,
                        QStringLiteral("Command Error"));
            return;
        }
        const qsizetype begin = at + key.size();
        qsizetype end = table.indexOf(QLatin1Char(';'), begin);
        if (end < 0)
            end = table.size();
        const QString codes = table.mid(begin, end - begin);
        // Codes are two characters each: "A1C3" closes A1 on the first scanner and A3 on the
        // second. A "-" point stops after the first code.
        for (qsizetype i = 0; i < codes.size(); i += 2) {
            addRelay(first, second, codes.mid(i, 2));
            if (partial)
                break;
        }
    }

    DevWrite(station, roster.RouterDevice1, scannerCommand(first));
    // The second scanner is addressed even when the route has no relay on it, so that its old
    // relays open.
    if (roster.RouterDevice2 != 0)
        DevWrite(station, roster.RouterDevice2, scannerCommand(second));
    Pause(station, 1);
}

void ResetRouter(Station &station)
{
    const Roster &roster = station.roster;
    for (int device : {int(roster.RouterDevice1), int(roster.RouterDevice2)}) {
        if (device == 0)
            continue;
        DevWrite(station, device, QStringLiteral("INIT"));
        ReturnToLocal(station, device);
    }
}
