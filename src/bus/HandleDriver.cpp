/*
 * Answers driver calls for a back end that keeps its own handles, and records the outcome as
 * status bits, error code and count. Both ways of clearing a device meet in clear, which checks
 * the address, asks ready and then calls clearDevice. waitForServiceRequest and takeQueuedStatus
 * share a table by address: a status byte taken during a wait is stored there and handed out once.
 */
#include "bus/HandleDriver.h"

#include "bus/GpibConstants.h"
#include "core/RegularFile.h"

#include <QFile>

#include <chrono>
#include <thread>

namespace {

constexpr auto kServicePollInterval = std::chrono::milliseconds(20);
constexpr int kRequestService = 0x40;

} // namespace

int HandleDriver::ibdev(int board, int pad, int, int tmo, int eot, int)
{
    if (board != kBoard) {
        fail(Gpib::ENEB);
        return -1;
    }
    if (!ready("ibdev")) {
        driverFailure();
        return -1;
    }
    // The handle table refuses with 0, but ibdev's callers get -1, with EARG as the error.
    const int ud = m_handles.open(pad, tmo, eot != 0);
    if (ud == 0) {
        fail(Gpib::EARG);
        return -1;
    }
    ok();
    return ud;
}

int HandleDriver::ibpad(int ud, int pad)
{
    return m_handles.setPad(ud, pad) ? ok() : fail(Gpib::EARG);
}

int HandleDriver::ibtmo(int ud, int tmo)
{
    return m_handles.setTimeout(ud, tmo) ? ok() : fail(Gpib::EARG);
}

int HandleDriver::ibask(int ud, int option, int *value)
{
    if (ud == kBoard && option == Gpib::IbaPAD) {
        *value = 0;
        return ok();
    }
    return m_handles.ask(ud, option, value) ? ok() : fail(Gpib::EARG);
}

int HandleDriver::ibclr(int ud)
{
    Handle *h = handle(ud);
    if (!h)
        return fail(Gpib::EARG);
    return clear(h->pad);
}

int HandleDriver::DevClear(int board, int address)
{
    if (board != kBoard)
        return fail(Gpib::ENEB);
    return clear(address);
}

int HandleDriver::clear(int pad)
{
    if (pad < 0 || pad > DeviceHandles::kMaxPad)
        return fail(Gpib::EARG);
    if (!ready("DevClear"))
        return driverFailure();
    return clearDevice(pad);
}

bool HandleDriver::ready(const char *)
{
    return true;
}

int HandleDriver::ok(long count)
{
    return setStatus(Gpib::CMPL, 0, count);
}

int HandleDriver::fail(int error, int extraStatus)
{
    return setStatus(Gpib::ERR | Gpib::CMPL | extraStatus, error, 0);
}

// Leaves out CMPL, unlike fail, because the back end could not take the call.
int HandleDriver::driverFailure()
{
    return setStatus(Gpib::ERR, Gpib::EDVR, 0);
}

// Keeps the count given, so a partial transfer stays visible beside the time-out error.
int HandleDriver::timedOut(long count)
{
    return setStatus(Gpib::ERR | Gpib::TIMO | Gpib::CMPL, Gpib::EABO, count);
}

int HandleDriver::ibwrtf(int ud, const QString &fileName)
{
    if (!handle(ud))
        return fail(Gpib::EARG);
    // The file is read in full before the first byte is sent, so an unreadable file ends in EFSO
    // with nothing on the bus.
    const std::optional<QByteArray> bytes = ReadRegularFile(fileName, kMaxFileBytes);
    if (!bytes)
        return fail(Gpib::EFSO);
    return ibwrt(ud, bytes->constData(), static_cast<long>(bytes->size()));
}

HandleDriver::Handle *HandleDriver::beginFileRead(int ud, QFile *file, int *status)
{
    Handle *h = handle(ud);
    if (!h) {
        *status = fail(Gpib::EARG);
        return nullptr;
    }
    if (!IsRegularOrMissing(file->fileName()) || !file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *status = fail(Gpib::EFSO);
        return nullptr;
    }
    if (!ready("ibrdf")) {
        *status = driverFailure();
        return nullptr;
    }
    return h;
}

// A stored status byte with the request bit answers at once and stays stored. Otherwise the device
// is polled, and the deadline is tested only after a poll: without TIMO in the mask the deadline
// is already now, yet one poll is made. A one-second time-out allows about 50 polls.
int HandleDriver::waitForServiceRequest(int ud, int mask, const ServicePoll &poll)
{
    Handle *h = handle(ud);
    if (!h)
        return fail(Gpib::EARG);
    if (!(mask & Gpib::RQS))
        return ok();
    if (!ready("ibwait"))
        return driverFailure();
    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(
                              (mask & Gpib::TIMO) ? DeviceHandles::seconds(*h) : 0.0));
    for (;;) {
        const auto queued = m_queuedStatus.find(h->pad);
        if (queued != m_queuedStatus.end() && (queued->second & kRequestService))
            return setStatus(Gpib::CMPL | Gpib::RQS, 0, 0);
        int status = -1;
        if (const std::optional<int> failure = poll(*h, &status))
            return *failure;
        if (status >= 0 && (status & kRequestService)) {
            // A serial poll withdraws the device's request, so the byte is kept here; a second
            // poll would no longer show it.
            m_queuedStatus[h->pad] = status;
            return setStatus(Gpib::CMPL | Gpib::RQS, 0, 0);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kServicePollInterval);
    }
    // Running out of time is an answer here, not an error: TIMO is set without ERR.
    if (mask & Gpib::TIMO)
        return setStatus(Gpib::CMPL | Gpib::TIMO, 0, 0);
    return ok();
}

bool HandleDriver::takeQueuedStatus(int pad, char *statusByte)
{
    const auto queued = m_queuedStatus.find(pad);
    if (queued == m_queuedStatus.end())
        return false;
    *statusByte = static_cast<char>(queued->second);
    m_queuedStatus.erase(queued);
    return true;
}
