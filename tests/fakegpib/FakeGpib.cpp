// An NI-488.2-compatible C library for the tests, with a simulated bus on a virtual clock inside. One
// source, built in flavours that report a call's status the way the real libraries do:
//   FAKEGPIB_LINUX    linux-gpib: ThreadIbsta/ThreadIberr/ThreadIbcntl, direct names, an empty bus
//                     searched without an error
//   FAKEGPIB_NIWIN    NI for Windows: RegisterGpibGlobalsForThread, ibrdfA/ibwrtfA
//   FAKEGPIB_NILINUX  NI for Linux: Ibsta()/Iberr()/Ibcnt() (an int), ibconfig instead of ibpad/ibtmo/ibsre
// FAKEGPIB_WITHOUT_IBWAIT leaves ibwait out. A few fakegpib_ functions let a test set up the bus.
#include "bus/GpibConstants.h"
#include "core/VirtualClock.h"
#include "sim/EchoDevice.h"
#include "sim/SimulatedBus.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <chrono>
#include <thread>
#include <vector>

#define FAKEGPIB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Addr4882 = unsigned short;
constexpr Addr4882 kNoAddr = 0xFFFF;

struct Status
{
    int ibsta = 0;
    int iberr = 0;
    long ibcntl = 0;
};

struct Registration
{
    int *ibsta;
    int *iberr;
    int *ibcnt;
    long *ibcntl;
};

struct FakeState
{
    std::recursive_mutex mutex;
    std::unique_ptr<VirtualClock> clock = std::make_unique<VirtualClock>();
    std::unique_ptr<SimulatedBus> bus = std::make_unique<SimulatedBus>(*clock);
    std::map<std::thread::id, Status> threadStatus;
    Status processStatus;
    std::map<std::thread::id, Registration> registrations;
    bool refuseRegistration = false;
    // Board-level calls fail with this error and count, as with no board or a broken configuration.
    int boardError = -1;
    long boardCount = 0;
    int hangMs = 0; // SendIFC returns this late (a library waiting on its configuration file)
};

FakeState &state()
{
    static FakeState s;
    return s;
}

// Publishes the status the bus left for the calling thread, as the real library would.
int publish()
{
    FakeState &s = state();
    const Status status{s.bus->ThreadIbsta(), s.bus->ThreadIberr(), s.bus->ThreadIbcntl()};
    s.threadStatus[std::this_thread::get_id()] = status;
    s.processStatus = status;
    auto found = s.registrations.find(std::this_thread::get_id());
    if (found != s.registrations.end()) {
        *found->second.ibsta = status.ibsta;
        *found->second.iberr = status.iberr;
        *found->second.ibcnt = static_cast<int>(status.ibcntl);
        *found->second.ibcntl = status.ibcntl;
    }
    return status.ibsta;
}

// Publishes a failure of the board in place of the bus's status, when the test asked for one.
void failBoardIfAsked()
{
    FakeState &s = state();
    if (s.boardError < 0)
        return;
    const Status status{Gpib::ERR, s.boardError, s.boardCount};
    s.threadStatus[std::this_thread::get_id()] = status;
    s.processStatus = status;
    auto found = s.registrations.find(std::this_thread::get_id());
    if (found != s.registrations.end()) {
        *found->second.ibsta = status.ibsta;
        *found->second.iberr = status.iberr;
        *found->second.ibcnt = static_cast<int>(status.ibcntl);
        *found->second.ibcntl = status.ibcntl;
    }
}

// Runs one bus call under the lock and publishes its status.
template <typename Call>
int call(Call &&invoke)
{
    const std::lock_guard<std::recursive_mutex> lock(state().mutex);
    invoke(*state().bus);
    return publish();
}

#ifdef FAKEGPIB_LINUX
Status threadStatus()
{
    const std::lock_guard<std::recursive_mutex> lock(state().mutex);
    return state().threadStatus[std::this_thread::get_id()];
}
#endif

int configure(int ud, int option, int value)
{
    return call([&](SimulatedBus &bus) {
        switch (option) {
        case Gpib::IbaPAD: bus.ibpad(ud, value); break;
        case Gpib::IbaTMO: bus.ibtmo(ud, value); break;
        case Gpib::IbcSRE: bus.ibsre(ud, value); break;
        default: bus.ibtmo(-1, 0); break; // an unknown option is an argument error
        }
    });
}

int readToFile(int ud, const char *path)
{
    return call([&](SimulatedBus &bus) { bus.ibrdf(ud, QString::fromLocal8Bit(path)); });
}

int writeFromFile(int ud, const char *path)
{
    return call([&](SimulatedBus &bus) { bus.ibwrtf(ud, QString::fromLocal8Bit(path)); });
}

} // namespace

// ---- The test's own controls -------------------------------------------------------------------

FAKEGPIB_EXPORT void fakegpib_reset()
{
    FakeState &s = state();
    const std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.bus.reset();
    s.clock = std::make_unique<VirtualClock>();
    s.bus = std::make_unique<SimulatedBus>(*s.clock);
    s.threadStatus.clear();
    s.processStatus = {};
    s.registrations.clear();
    s.refuseRegistration = false;
    s.boardError = -1;
    s.boardCount = 0;
    s.hangMs = 0;
}

// A device at pad that answers "ID?" with idReply and a LF, and echoes anything else.
FAKEGPIB_EXPORT void fakegpib_attach_echo(int pad, const char *idReply)
{
    const std::lock_guard<std::recursive_mutex> lock(state().mutex);
    state().bus->attach(pad, std::make_shared<EchoDevice>(QByteArray(idReply)));
}

// A device at pad that listens but never answers.
FAKEGPIB_EXPORT void fakegpib_attach_silent(int pad)
{
    const std::lock_guard<std::recursive_mutex> lock(state().mutex);
    auto device = std::make_shared<EchoDevice>(QByteArray());
    device->faults().silentAfter = 0;
    state().bus->attach(pad, device);
}

// Makes the board-level calls fail with iberr and count (error < 0: work again).
FAKEGPIB_EXPORT void fakegpib_fail_board(int error, long count)
{
    const std::lock_guard<std::recursive_mutex> lock(state().mutex);
    state().boardError = error;
    state().boardCount = count;
}

// SendIFC returns only after ms milliseconds, as a library waiting on what it opened.
FAKEGPIB_EXPORT void fakegpib_hang_board(int ms)
{
    const std::lock_guard<std::recursive_mutex> lock(state().mutex);
    state().hangMs = ms;
}

// Whether FindLstn lists the board's own address, as NI-488.2 does (1) or linux-gpib (0).
FAKEGPIB_EXPORT void fakegpib_list_board(int listed)
{
    const std::lock_guard<std::recursive_mutex> lock(state().mutex);
    state().bus->setBoardListed(listed != 0);
}

// Makes RegisterGpibGlobalsForThread fail (non-zero) or work again (zero).
FAKEGPIB_EXPORT void fakegpib_refuse_registration(int refuse)
{
    const std::lock_guard<std::recursive_mutex> lock(state().mutex);
    state().refuseRegistration = refuse != 0;
}

// 1 when the calling thread has variables registered.
FAKEGPIB_EXPORT int fakegpib_thread_registered()
{
    const std::lock_guard<std::recursive_mutex> lock(state().mutex);
    return state().registrations.count(std::this_thread::get_id()) > 0 ? 1 : 0;
}

// ---- The NI-488.2 calls ------------------------------------------------------------------------

FAKEGPIB_EXPORT void SendIFC(int board)
{
    int hangMs = 0;
    {
        const std::lock_guard<std::recursive_mutex> lock(state().mutex);
        hangMs = state().hangMs;
    }
    if (hangMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(hangMs));
    call([&](SimulatedBus &bus) { bus.SendIFC(board); });
    const std::lock_guard<std::recursive_mutex> lock(state().mutex);
    failBoardIfAsked();
}

FAKEGPIB_EXPORT void FindLstn(int board, const Addr4882 *padList, Addr4882 *resultList, int limit)
{
    call([&](SimulatedBus &bus) {
        std::vector<int16_t> pads;
        for (const Addr4882 *a = padList; *a != kNoAddr; ++a)
            pads.push_back(static_cast<int16_t>(*a));
        pads.push_back(Gpib::NOADDR);
        std::vector<int16_t> found(static_cast<size_t>(limit > 0 ? limit : 0), 0);
        bus.FindLstn(board, pads.data(), found.data(), limit);
        for (long i = 0; i < bus.ThreadIbcntl() && i < static_cast<long>(found.size()); ++i)
            resultList[i] = static_cast<Addr4882>(found[static_cast<size_t>(i)]);
    });
    const std::lock_guard<std::recursive_mutex> lock(state().mutex);
#ifdef FAKEGPIB_LINUX
    // linux-gpib finishes a search of an empty bus without an error; only the count tells.
    Status &status = state().threadStatus[std::this_thread::get_id()];
    if ((status.ibsta & Gpib::ERR) && status.iberr == Gpib::EBUS) {
        status.ibsta &= ~Gpib::ERR;
        status.iberr = 0;
        state().processStatus = status;
    }
#endif
    failBoardIfAsked();
}

FAKEGPIB_EXPORT void DevClear(int board, Addr4882 address)
{
    call([&](SimulatedBus &bus) { bus.DevClear(board, address); });
}

FAKEGPIB_EXPORT int ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    int ud = -1;
    call([&](SimulatedBus &bus) { ud = bus.ibdev(board, pad, sad, tmo, eot, eos); });
    return ud;
}

FAKEGPIB_EXPORT int ibask(int ud, int option, int *value)
{
    return call([&](SimulatedBus &bus) { bus.ibask(ud, option, value); });
}

FAKEGPIB_EXPORT int ibclr(int ud)
{
    return call([&](SimulatedBus &bus) { bus.ibclr(ud); });
}

FAKEGPIB_EXPORT int ibloc(int ud)
{
    return call([&](SimulatedBus &bus) { bus.ibloc(ud); });
}

FAKEGPIB_EXPORT int ibrsp(int ud, char *spr)
{
    return call([&](SimulatedBus &bus) { bus.ibrsp(ud, spr); });
}

FAKEGPIB_EXPORT int ibwrt(int ud, const void *buffer, long count)
{
    return call([&](SimulatedBus &bus) { bus.ibwrt(ud, static_cast<const char *>(buffer), count); });
}

FAKEGPIB_EXPORT int ibrd(int ud, void *buffer, long count)
{
    return call([&](SimulatedBus &bus) { bus.ibrd(ud, static_cast<char *>(buffer), count); });
}

#ifndef FAKEGPIB_WITHOUT_IBWAIT
FAKEGPIB_EXPORT int ibwait(int ud, int mask)
{
    return call([&](SimulatedBus &bus) { bus.ibwait(ud, mask); });
}
#endif

#if defined(FAKEGPIB_LINUX) || defined(FAKEGPIB_NIWIN)
FAKEGPIB_EXPORT int ibpad(int ud, int pad)
{
    return configure(ud, Gpib::IbaPAD, pad);
}

FAKEGPIB_EXPORT int ibtmo(int ud, int tmo)
{
    return configure(ud, Gpib::IbaTMO, tmo);
}

FAKEGPIB_EXPORT int ibsre(int board, int value)
{
    return configure(board, Gpib::IbcSRE, value);
}
#endif

#if defined(FAKEGPIB_LINUX) || defined(FAKEGPIB_NILINUX)
FAKEGPIB_EXPORT int ibrdf(int ud, const char *path)
{
    return readToFile(ud, path);
}

FAKEGPIB_EXPORT int ibwrtf(int ud, const char *path)
{
    return writeFromFile(ud, path);
}
#endif

#ifdef FAKEGPIB_LINUX
FAKEGPIB_EXPORT int ThreadIbsta()
{
    return threadStatus().ibsta;
}

FAKEGPIB_EXPORT int ThreadIberr()
{
    return threadStatus().iberr;
}

FAKEGPIB_EXPORT int ThreadIbcnt()
{
    return static_cast<int>(threadStatus().ibcntl);
}

FAKEGPIB_EXPORT long ThreadIbcntl()
{
    return threadStatus().ibcntl;
}
#endif

#ifdef FAKEGPIB_NIWIN
// 0 registered, 1 the thread was registered already, 2 refused.
FAKEGPIB_EXPORT int RegisterGpibGlobalsForThread(int *ibsta, int *iberr, int *ibcnt, long *ibcntl)
{
    FakeState &s = state();
    const std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.refuseRegistration)
        return 2;
    const auto self = std::this_thread::get_id();
    if (s.registrations.count(self) > 0)
        return 1;
    s.registrations[self] = Registration{ibsta, iberr, ibcnt, ibcntl};
    return 0;
}

FAKEGPIB_EXPORT int UnregisterGpibGlobalsForThread()
{
    const std::lock_guard<std::recursive_mutex> lock(state().mutex);
    return state().registrations.erase(std::this_thread::get_id()) > 0 ? 0 : 1;
}

FAKEGPIB_EXPORT int ibrdfA(int ud, const char *path)
{
    return readToFile(ud, path);
}

FAKEGPIB_EXPORT int ibwrtfA(int ud, const char *path)
{
    return writeFromFile(ud, path);
}
#endif

#ifdef FAKEGPIB_NILINUX
FAKEGPIB_EXPORT int ibconfig(int ud, int option, int value)
{
    return configure(ud, option, value);
}

FAKEGPIB_EXPORT int Ibsta()
{
    const std::lock_guard<std::recursive_mutex> lock(state().mutex);
    return state().processStatus.ibsta;
}

FAKEGPIB_EXPORT int Iberr()
{
    const std::lock_guard<std::recursive_mutex> lock(state().mutex);
    return state().processStatus.iberr;
}

FAKEGPIB_EXPORT int Ibcnt()
{
    const std::lock_guard<std::recursive_mutex> lock(state().mutex);
    return static_cast<int>(state().processStatus.ibcntl);
}
#endif
