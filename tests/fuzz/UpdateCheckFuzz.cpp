// "Check for Update": the web server's version file, downloaded over HTTP from a scripted server on
// loopback, stored and read back, the program's entry found and its version compared and shown.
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

namespace {

constexpr std::chrono::milliseconds kClientPause(50);
constexpr int kMostRequestBytes = 64 * 1024;

void serveFile(LoopbackPeer::Connection &link, const QByteArray &body)
{
    QByteArray request;
    while (!request.contains("\r\n\r\n") && request.size() < kMostRequestBytes && link.read(&request, kClientPause)) {
    }
    link.write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size())
               + "\r\nConnection: close\r\n\r\n" + body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = Fuzz::bytes(data, size);
    if (const std::optional<QString> version = PublishedVersion(body, ProgramTitle()))
        ReplyNumber(*version);

    LoopbackPeer server;
    server.start([body](LoopbackPeer::Connection &link) { serveFile(link, body); });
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
