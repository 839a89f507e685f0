// The VXI-11 back end reading its gateway: the portmapper's answer to the look-up of the core channel,
// then the core channel's replies to the calls a run makes. A scripted portmapper (on port 111 of a
// network of the process's own, so the machine's rpcbind is never asked) answers with the input's
// first part; a scripted gateway answers each call that follows with the next part. Each part is a
// whole ONC RPC reply after the call's transaction id (the peer copies that in), so the RPC header,
// the XDR decoding and its bounds and the driver's handling of every result see the bytes. A peer
// hangs up when its parts run out, or when the client sends nothing more after an answer.
#include "DriverCalls.h"
#include "FuzzSupport.h"
#include "LoopbackPeer.h"

#include "bus/GpibConstants.h"
#include "bus/Vxi11Driver.h"

#include <QDir>


namespace {

constexpr quint16 kPortmapperPort = 111;
// The gateway's core channel; the corpus's portmapper answers name it.
constexpr quint16 kGatewayPort = 9009;
constexpr int kMostAnswers = 64;
constexpr qsizetype kMostCallBytes = 2 * 1024 * 1024;
// The client sends its next call at once (or after the 20 ms between two service-request polls); this
// much silence after an answer means it waits for more than the answer gave (a reply cut short, a
// transaction id it does not know).
constexpr std::chrono::milliseconds kClientSilence(40);
// T10ms: a wait for a service request ends after a poll or two.
constexpr int kTimeout10ms = 7;

// One call taken off the front of *heard (record marking: fragments, the last one flagged); its
// transaction id, or nothing when no whole call is there yet.
std::optional<QByteArray> takeCall(QByteArray *heard)
{
    QByteArray call;
    qsizetype at = 0;
    for (;;) {
        if (heard->size() < at + 4)
            return std::nullopt;
        const auto *h = reinterpret_cast<const uchar *>(heard->constData() + at);
        const quint32 mark = (quint32(h[0]) << 24) | (quint32(h[1]) << 16) | (quint32(h[2]) << 8) | h[3];
        const qsizetype length = mark & 0x7fffffffU;
        if (heard->size() < at + 4 + length)
            return std::nullopt;
        call += heard->mid(at + 4, length);
        at += 4 + length;
        if (mark & 0x80000000U)
            break;
    }
    heard->remove(0, at);
    return call.left(4);
}

QByteArray record(const QByteArray &xid, const QByteArray &rest)
{
    const quint32 length = static_cast<quint32>(xid.size() + rest.size()) | 0x80000000U;
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((length >> shift) & 0xff));
    return out + xid + rest;
}

// Answers each call with the next answer; *answers keeps what was not used.
void answerCalls(LoopbackPeer::Connection &link, QList<QByteArray> *answers)
{
    QByteArray heard;
    bool answered = false;
    while (!answers->isEmpty() && heard.size() < kMostCallBytes) {
        if (!link.read(&heard, answered ? kClientSilence : std::chrono::milliseconds(1000)))
            return;
        while (!answers->isEmpty()) {
            const std::optional<QByteArray> xid = takeCall(&heard);
            if (!xid)
                break;
            if (!link.write(record(*xid, answers->takeFirst())))
                return;
            answered = true;
        }
    }
}

void driveBus(Vxi11Driver &driver)
{
    if (!driver.open())
        return;
    const int ud = DriveFirstCalls(driver, {1, 2}, kTimeout10ms);
    QDir().mkpath(Fuzz::scratchFolder());
    driver.ibrdf(ud, Fuzz::scratchFolder() + QStringLiteral("/curve"));
    char status = 0;
    driver.ibrsp(ud, &status);
    driver.ibwait(ud, Gpib::RQS | Gpib::TIMO);
    driver.ibclr(ud);
    driver.ibloc(ud);
    driver.SendIFC(0);
    driver.benchCommand("STATUS");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool isolated = Fuzz::ownNetwork();
    if (!isolated)
        return 0;
    QList<QByteArray> answers = Fuzz::parts(Fuzz::bytes(data, size), kMostAnswers);
    LoopbackPeer portmapper(kPortmapperPort);
    LoopbackPeer gateway(kGatewayPort);
    portmapper.start([lookUp = QList<QByteArray>{answers.takeFirst()}](LoopbackPeer::Connection &link) mutable {
        answerCalls(link, &lookUp);
    });
    gateway.start([answers](LoopbackPeer::Connection &link) mutable { answerCalls(link, &answers); });
    {
        Vxi11Driver::Target target;
        target.host = QStringLiteral("127.0.0.1");
        Vxi11Driver driver(target);
        driveBus(driver);
    }
    portmapper.finish();
    gateway.finish();
    return 0;
}
