/*
 * Answers GPIB driver calls from device models held in memory. A call on a handle finds the device
 * attached at the handle's primary address and passes bytes or state to and from it; the result
 * comes back as a status word. Waiting is done on the injected clock, so replies that are not
 * ready and timeouts move that clock forward. Each bus call adds to the call counter before its
 * arguments are checked, so refused calls count too.
 */
#include "sim/SimulatedBus.h"

#include "bus/GpibConstants.h"
#include "bus/ListenerSearch.h"
#include "core/Clock.h"
#include "sim/SimDevice.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {
constexpr int16_t kBoardPad = 0;
}

SimulatedBus::SimulatedBus(Clock &clock)
    : m_clock(clock)
{
}

SimulatedBus::~SimulatedBus() = default;

void SimulatedBus::attach(int pad, std::shared_ptr<SimDevice> device)
{
    // The device is used before it is stored, so it must not be null. Attaching at an occupied
    // address replaces the earlier device, and the bus gives up its share of it.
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

// Spends the handle's whole timeout on the clock before reporting, so a caller that measures time
// sees the full wait.
int SimulatedBus::timeout(const Handle &h)
{
    m_clock.sleep(timeoutOf(h));
    return timedOut();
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
    const ListenerSearch r = ListenerSearch::run(addressList, results, limit, [this](int16_t address) {
        return m_devices.count(address) > 0 ? ListenerSearch::kListens : ListenerSearch::kAbsent;
    });
    long count = r.count;
    // Closes the gap left by the board's own entry: {0, 4, 7} with count 3 becomes {4, 7, 0} with
    // count 2. The copy may overlap because it runs towards the front.
    if (!m_boardListed && count > 0 && results[0] == kBoardPad) {
        std::copy(results + 1, results + count, results);
        results[--count] = 0;
    }
    return setStatus(r.status, r.error, count);
}

// The handles and their status are the driver base's; every call is counted.
int SimulatedBus::ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    ++m_calls;
    return HandleDriver::ibdev(board, pad, sad, tmo, eot, eos);
}

int SimulatedBus::ibpad(int ud, int pad)
{
    ++m_calls;
    return HandleDriver::ibpad(ud, pad);
}

int SimulatedBus::ibtmo(int ud, int tmo)
{
    ++m_calls;
    return HandleDriver::ibtmo(ud, tmo);
}

int SimulatedBus::ibask(int ud, int option, int *value)
{
    ++m_calls;
    return HandleDriver::ibask(ud, option, value);
}

int SimulatedBus::ibclr(int ud)
{
    ++m_calls;
    return HandleDriver::ibclr(ud);
}

int SimulatedBus::DevClear(int board, int address)
{
    ++m_calls;
    return HandleDriver::DevClear(board, address);
}

int SimulatedBus::clearDevice(int pad)
{
    SimDevice *device = deviceAt(pad);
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
    // An empty address is no error here, whereas clearing one fails with ENOL.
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
    // A negative count must be refused: QByteArray would take it as a request to measure the
    // buffer up to a terminating zero.
    if (!h || count < 0)
        return fail(Gpib::EARG);
    SimDevice *device = deviceAt(h->pad);
    // Writing to an empty address fails at once; reading from one waits out the timeout.
    if (!device)
        return fail(Gpib::ENOL);
    device->deliver(QByteArray(buffer, static_cast<qsizetype>(count)));
    if (m_deliveryObserver)
        m_deliveryObserver();
    return setStatus(Gpib::CMPL, 0, count);
}

int SimulatedBus::ibrd(int ud, char *buffer, long count)
{
    ++m_calls;
    Handle *h = handle(ud);
    if (!h || count < 0)
        return fail(Gpib::EARG);
    SimDevice *device = deviceAt(h->pad);
    // The device is told of the read first and asked for output again afterwards, so a reply it
    // produces at this point is still read.
    if (device && !device->hasOutput())
        device->readWithNothingToSay();
    if (!device || !device->hasOutput())
        return timeout(*h);
    // A reply that is too late stays with the device for a later read. With a reply due at 5 s and
    // a 1 s timeout, reads starting at 2 s and 3 s time out, and the one at 4 s succeeds.
    const double wait = device->readyAt() - m_clock.now();
    if (wait > timeoutOf(*h))
        return timeout(*h);
    if (wait > 0)
        m_clock.sleep(wait);
    bool end = false;
    const QByteArray bytes = device->takeOutput(count, &end);
    if (!bytes.isEmpty())
        std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
    // END is reported only when the device says its message ended within these bytes; otherwise
    // the caller has to read on.
    return setStatus(Gpib::CMPL | (end ? Gpib::END : 0), 0, static_cast<long>(bytes.size()));
}

int SimulatedBus::ibwait(int ud, int mask)
{
    ++m_calls;
    Handle *h = handle(ud);
    if (!h)
        return fail(Gpib::EARG);
    SimDevice *device = deviceAt(h->pad);
    // A pending request is reported without delay. Without one, TIMO in the mask costs the full
    // timeout, and a mask lacking TIMO returns immediately.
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
    QFile file(fileName);
    int status = 0;
    Handle *h = beginFileRead(ud, &file, &status);
    if (!h)
        return status;
    SimDevice *device = deviceAt(h->pad);
    // A reply that is not there, or not ready within the handle's timeout, times the read out.
    if (device && !device->hasOutput())
        device->readWithNothingToSay();
    const double wait = device && device->hasOutput() ? device->readyAt() - m_clock.now() : 0.0;
    if (!device || !device->hasOutput() || wait > timeoutOf(*h)) {
        file.close();
        return timeout(*h);
    }
    if (wait > 0)
        m_clock.sleep(wait);
    bool end = false;
    long total = 0;
    // The clock was advanced once for the whole reply, so the chunks follow without further waits:
    // 10,000 bytes go out as 4096, 4096 and 1808. The loop ends only when the device reports the
    // end of its message.
    while (!end) {
        const QByteArray bytes = device->takeOutput(4096, &end);
        file.write(bytes);
        total += static_cast<long>(bytes.size());
    }
    return setStatus(Gpib::CMPL | Gpib::END, 0, total);
}
