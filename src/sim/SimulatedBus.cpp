#include "sim/SimulatedBus.h"

#include "bus/GpibConstants.h"
#include "framework/Clock.h"
#include "sim/SimDevice.h"

#include <QFile>

#include <cstring>

namespace {
// A handle with timeout code 0 never times out on a real bus; here the wait is bounded all the same.
constexpr double kNeverSeconds = 1000.0;
constexpr int kMaxPad = 30;
} // namespace

SimulatedBus::SimulatedBus(Clock &clock)
    : m_clock(clock)
{
}

SimulatedBus::~SimulatedBus() = default;

void SimulatedBus::attach(int pad, std::shared_ptr<SimDevice> device)
{
    device->setClock(&m_clock);
    device->setErrorLog(&m_errorLog);
    m_devices[pad] = std::move(device);
}

void SimulatedBus::detach(int pad)
{
    m_devices.erase(pad);
}

SimDevice *SimulatedBus::deviceAt(int pad) const
{
    auto it = m_devices.find(pad);
    return it == m_devices.end() ? nullptr : it->second.get();
}

SimulatedBus::Handle *SimulatedBus::handle(int ud)
{
    auto it = m_handles.find(ud);
    return it == m_handles.end() ? nullptr : &it->second;
}

double SimulatedBus::timeoutOf(const Handle &h) const
{
    const double seconds = Gpib::timeoutSeconds(h.tmo);
    return seconds > 0 ? seconds : kNeverSeconds;
}

int SimulatedBus::ok(long count)
{
    return setStatus(Gpib::CMPL, 0, count);
}

int SimulatedBus::fail(int error, int extraStatus)
{
    return setStatus(Gpib::ERR | Gpib::CMPL | extraStatus, error, 0);
}

int SimulatedBus::timeout(const Handle &h)
{
    m_clock.sleep(timeoutOf(h));
    return setStatus(Gpib::ERR | Gpib::TIMO | Gpib::CMPL, Gpib::EABO, 0);
}

int SimulatedBus::SendIFC(int board)
{
    ++m_calls;
    return board == 0 ? ok() : fail(Gpib::ENEB);
}

int SimulatedBus::ibsre(int board, int)
{
    ++m_calls;
    return board == 0 ? ok() : fail(Gpib::ENEB);
}

int SimulatedBus::FindLstn(int board, const int16_t *addressList, int16_t *results, int limit)
{
    ++m_calls;
    if (board != 0)
        return fail(Gpib::ENEB);
    int found = 0;
    bool anyDevice = false;
    for (const int16_t *a = addressList; *a != Gpib::NOADDR; ++a) {
        const bool listens = *a == 0 || m_devices.count(*a) > 0;
        if (!listens)
            continue;
        anyDevice = anyDevice || *a != 0;
        if (found >= limit)
            return setStatus(Gpib::ERR | Gpib::CMPL, Gpib::ETAB, found);
        results[found++] = *a;
    }
    if (!anyDevice)
        return setStatus(Gpib::ERR | Gpib::CMPL, Gpib::EBUS, found);
    return ok(found);
}

int SimulatedBus::ibdev(int board, int pad, int, int tmo, int eot, int)
{
    ++m_calls;
    if (board != 0) {
        fail(Gpib::ENEB);
        return -1;
    }
    if (pad < 0 || pad > kMaxPad || tmo < 0 || tmo > Gpib::MaxTimeoutCode) {
        fail(Gpib::EARG);
        return -1;
    }
    const int ud = m_nextHandle++;
    m_handles[ud] = Handle{pad, tmo, eot != 0};
    ok();
    return ud;
}

int SimulatedBus::ibpad(int ud, int pad)
{
    ++m_calls;
    Handle *h = handle(ud);
    if (!h || pad < 0 || pad > kMaxPad)
        return fail(Gpib::EARG);
    h->pad = pad;
    return ok();
}

int SimulatedBus::ibtmo(int ud, int tmo)
{
    ++m_calls;
    Handle *h = handle(ud);
    if (!h || tmo < 0 || tmo > Gpib::MaxTimeoutCode)
        return fail(Gpib::EARG);
    h->tmo = tmo;
    return ok();
}

int SimulatedBus::ibask(int ud, int option, int *value)
{
    ++m_calls;
    Handle *h = handle(ud);
    if (!h)
        return fail(Gpib::EARG);
    switch (option) {
    case Gpib::IbaPAD: *value = h->pad; break;
    case Gpib::IbaTMO: *value = h->tmo; break;
    default: return fail(Gpib::EARG);
    }
    return ok();
}

int SimulatedBus::ibclr(int ud)
{
    ++m_calls;
    Handle *h = handle(ud);
    if (!h)
        return fail(Gpib::EARG);
    SimDevice *device = deviceAt(h->pad);
    if (!device)
        return fail(Gpib::ENOL);
    device->deviceClear();
    return ok();
}

int SimulatedBus::ibloc(int ud)
{
    ++m_calls;
    Handle *h = handle(ud);
    if (!h)
        return fail(Gpib::EARG);
    if (SimDevice *device = deviceAt(h->pad))
        device->goToLocal();
    return ok();
}

int SimulatedBus::ibrsp(int ud, char *statusByte)
{
    ++m_calls;
    Handle *h = handle(ud);
    if (!h)
        return fail(Gpib::EARG);
    SimDevice *device = deviceAt(h->pad);
    if (!device)
        return timeout(*h);
    *statusByte = static_cast<char>(device->serialPoll());
    return ok(1);
}

int SimulatedBus::ibwrt(int ud, const char *buffer, long count)
{
    ++m_calls;
    Handle *h = handle(ud);
    if (!h || count < 0)
        return fail(Gpib::EARG);
    SimDevice *device = deviceAt(h->pad);
    if (!device)
        return fail(Gpib::ENOL);
    device->deliver(QByteArray(buffer, static_cast<qsizetype>(count)));
    return setStatus(Gpib::CMPL, 0, count);
}

int SimulatedBus::ibrd(int ud, char *buffer, long count)
{
    ++m_calls;
    Handle *h = handle(ud);
    if (!h || count < 0)
        return fail(Gpib::EARG);
    SimDevice *device = deviceAt(h->pad);
    if (!device || !device->hasOutput())
        return timeout(*h);
    const double wait = device->readyAt() - m_clock.now();
    if (wait > timeoutOf(*h))
        return timeout(*h);
    if (wait > 0)
        m_clock.sleep(wait);
    bool end = false;
    const QByteArray bytes = device->takeOutput(count, &end);
    if (!bytes.isEmpty())
        std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
    return setStatus(Gpib::CMPL | (end ? Gpib::END : 0), 0, static_cast<long>(bytes.size()));
}

int SimulatedBus::ibwait(int ud, int mask)
{
    ++m_calls;
    Handle *h = handle(ud);
    if (!h)
        return fail(Gpib::EARG);
    SimDevice *device = deviceAt(h->pad);
    if (mask & Gpib::RQS) {
        if (device && device->requestingService())
            return setStatus(Gpib::CMPL | Gpib::RQS, 0, 0);
        if (mask & Gpib::TIMO) {
            m_clock.sleep(timeoutOf(*h));
            return setStatus(Gpib::CMPL | Gpib::TIMO, 0, 0);
        }
    }
    return ok();
}

int SimulatedBus::ibrdf(int ud, const QString &fileName)
{
    ++m_calls;
    Handle *h = handle(ud);
    if (!h)
        return fail(Gpib::EARG);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(Gpib::EFSO);
    SimDevice *device = deviceAt(h->pad);
    // A reply that is not there, or not ready within the handle's timeout, times the read out.
    const double wait = device && device->hasOutput() ? device->readyAt() - m_clock.now() : 0.0;
    if (!device || !device->hasOutput() || wait > timeoutOf(*h)) {
        file.close();
        return timeout(*h);
    }
    if (wait > 0)
        m_clock.sleep(wait);
    bool end = false;
    long total = 0;
    while (!end) {
        const QByteArray bytes = device->takeOutput(4096, &end);
        file.write(bytes);
        total += static_cast<long>(bytes.size());
    }
    return setStatus(Gpib::CMPL | Gpib::END, 0, total);
}

int SimulatedBus::ibwrtf(int ud, const QString &fileName)
{
    ++m_calls;
    Handle *h = handle(ud);
    if (!h)
        return fail(Gpib::EARG);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Gpib::EFSO);
    SimDevice *device = deviceAt(h->pad);
    if (!device)
        return fail(Gpib::ENOL);
    const QByteArray bytes = file.readAll();
    device->deliver(bytes);
    return setStatus(Gpib::CMPL, 0, static_cast<long>(bytes.size()));
}

int SimulatedBus::DevClear(int board, int address)
{
    ++m_calls;
    if (board != 0)
        return fail(Gpib::ENEB);
    SimDevice *device = deviceAt(address);
    if (!device)
        return fail(Gpib::ENOL);
    device->deviceClear();
    return ok();
}
