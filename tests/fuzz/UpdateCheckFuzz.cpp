// "Check for Update": a scripted HTTP server on loopback answers the download with the input as it
// stands (status line, headers and body: errors, redirects, oversized and slow answers), sent in the
// pieces the byte 0x1E separates with a pause between them; what arrives is stored, read back, the
// program's entry found and its version compared and shown.
#include "FuzzSupport.h"
#include "core/Format.h"
#include "LoopbackPeer.h"

#include "about/AboutText.h"
#include "about/FileDownload.h"
#include "about/UpdateCheck.h"
#include "about/VersionFile.h"
#include "core/Settings.h"
#include "support/SimStation.h"
#include "station/AppState.h"

#include <thread>

namespace {

constexpr std::chrono::milliseconds kClientPause(50);
constexpr int kMostRequestBytes = 64 * 1024;
constexpr int kMostPieces = 4;
// A pause between two pieces, long enough for the client to read the first on its own.
constexpr auto kPiecePause = std::chrono::milliseconds(20);

void serveAnswer(LoopbackPeer::Connection &link, const QList<QByteArray> &pieces)
{
    QByteArray request;
    while (!request.contains("\r\n\r\n") && request.size() < kMostRequestBytes && link.read(&request, kClientPause)) {
    }
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            std::this_thread::sleep_for(kPiecePause);
        if (!link.write(pieces[i]))
            return;
    }
}

// The body of an answer, for the version file's reader on its own.
QByteArray bodyOf(const QByteArray &answer)
{
    const qsizetype end = answer.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : answer.mid(end + 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray answer = Fuzz::bytes(data, size);
    if (const std::optional<QString> version = PublishedVersion(bodyOf(answer), ProgramTitle()))
        ReplyNumber(*version);

    LoopbackPeer server;
    server.start([pieces = Fuzz::parts(answer, kMostPieces)](LoopbackPeer::Connection &link) { serveAnswer(link, pieces); });
    SaveSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("UpdateHost"),
                QStringLiteral("127.0.0.1:%1").arg(server.port()));
    SimStation sim;
    sim.station().app.AppVersion = QStringLiteral("2.0.4");
    DownloadLimits limits;
    limits.timeoutMs = 500;
    CheckForUpdate(sim.station(), limits);
    server.finish();
    if (sim.op().questions().size() != 1)
        Fuzz::fail("the update check did not end in one message");
    return 0;
}
