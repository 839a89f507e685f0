/*
 * Passes GPIB calls on to a driver library opened at run time and keeps the status of each. The
 * bus calls go through run, which loads the library, binds its functions, checks that the needed
 * one exists, invokes it and collects the status. The first call runs on a separate thread with a
 * time limit, after a look at the configuration file; once it has returned, later calls run
 * directly on the caller's thread. A call that cannot reach the library ends as a driver error
 * (EDVR), and report tells the operator of each kind of problem once.
 */
#include "bus/LibraryDriver.h"

#include "bus/GpibConstants.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// The library's own types, declared here from its documentation (no vendor header is used).
using Addr4882 = unsigned short;
// The same 16 bits as Gpib::NOADDR (-1), seen as unsigned. It ends the address list given to the
// library and marks a result slot without a device.
constexpr Addr4882 kNoAddr = 0xFFFF;

extern "C" {
using BoardFn = void (*)(int board);
using FindLstnFn = void (*)(int board, const Addr4882 *padList, Addr4882 *resultList, int limit);
using DevClearFn = void (*)(int board, Addr4882 address);
using IbdevFn = int (*)(int board, int pad, int sad, int tmo, int eot, int eos);
using SetFn = int (*)(int ud, int value);
using HandleFn = int (*)(int ud);
using IbaskFn = int (*)(int ud, int option, int *value);
using IbconfigFn = int (*)(int ud, int option, int value);
using IbrspFn = int (*)(int ud, char *spr);
using IbwrtFn = int (*)(int ud, const void *buffer, long count);
using IbrdFn = int (*)(int ud, void *buffer, long count);
using IbwaitFn = int (*)(int ud, int mask);
using FileFn = int (*)(int ud, const char *path);
using RegisterFn = int (*)(int *ibsta, int *iberr, int *ibcnt, long *ibcntl);
using UnregisterFn = int (*)();
using StatusFn = int (*)();
using LongCountFn = long (*)();
using IntCountFn = int (*)();
}

// RegisterGpibGlobalsForThread: 0 registered, 1 this thread was already registered, else failure.
constexpr int kRegistered = 0;
constexpr int kAlreadyRegistered = 1;

// The names each entry point may have; the first one the library has is used.
struct EntryNames
{
    LibraryDriver::Entry entry;
    const char *name;
    const char *alternative;
};

// The rows must stand in the order of the Entry enumeration, because namesOf uses an entry as the
// row index. bindEntries goes by the entry field instead, so a row out of place would bind
// correctly but be named wrongly in messages.
constexpr EntryNames kEntryNames[] = {
    {LibraryDriver::EntrySendIFC, "SendIFC", nullptr},
    {LibraryDriver::EntryIbsre, "ibsre", nullptr},
    {LibraryDriver::EntryFindLstn, "FindLstn", nullptr},
    {LibraryDriver::EntryIbdev, "ibdev", nullptr},
    {LibraryDriver::EntryIbpad, "ibpad", nullptr},
    {LibraryDriver::EntryIbtmo, "ibtmo", nullptr},
    {LibraryDriver::EntryIbask, "ibask", nullptr},
    {LibraryDriver::EntryIbclr, "ibclr", nullptr},
    {LibraryDriver::EntryIbloc, "ibloc", nullptr},
    {LibraryDriver::EntryIbrsp, "ibrsp", nullptr},
    {LibraryDriver::EntryIbwrt, "ibwrt", nullptr},
    {LibraryDriver::EntryIbrd, "ibrd", nullptr},
    {LibraryDriver::EntryIbwait, "ibwait", nullptr},
    {LibraryDriver::EntryIbrdf, "ibrdf", "ibrdfA"},
    {LibraryDriver::EntryIbwrtf, "ibwrtf", "ibwrtfA"},
    {LibraryDriver::EntryDevClear, "DevClear", nullptr},
    {LibraryDriver::EntryIbconfig, "ibconfig", nullptr},
    {LibraryDriver::EntryRegisterGlobals, "RegisterGpibGlobalsForThread", nullptr},
    {LibraryDriver::EntryUnregisterGlobals, "UnregisterGpibGlobalsForThread", nullptr},
    {LibraryDriver::EntryThreadIbsta, "ThreadIbsta", nullptr},
    {LibraryDriver::EntryThreadIberr, "ThreadIberr", nullptr},
    {LibraryDriver::EntryThreadIbcntl, "ThreadIbcntl", nullptr},
    {LibraryDriver::EntryThreadIbcnt, "ThreadIbcnt", nullptr},
    {LibraryDriver::EntryIbsta, "Ibsta", nullptr},
    {LibraryDriver::EntryIberr, "Iberr", nullptr},
    {LibraryDriver::EntryIbcntl, "Ibcntl", nullptr},
    {LibraryDriver::EntryIbcnt, "Ibcnt", nullptr},
};
// Catches a forgotten or surplus row, but not two rows that changed places.
static_assert(std::size(kEntryNames) == LibraryDriver::EntryCount, "every entry point has its names");

// One past the last valid index of m_entries, so it must be compared against before it is used to
// index the table.
constexpr LibraryDriver::Entry kNoAlternative = LibraryDriver::EntryCount;

QString namesOf(LibraryDriver::Entry entry)
{
    const EntryNames &names = kEntryNames[entry];
    QString text = QString::fromLatin1(names.name);
    if (names.alternative)
        text += QStringLiteral(" or ") + QString::fromLatin1(names.alternative);
    return text;
}

// True when the first count entries of a listener list hold a device (address 0 is the board itself).
bool anyDeviceListed(const std::vector<Addr4882> &found, long count)
{
    // Both the list size and the library's count bound the search. With found = {0, 5} and a count
    // of 1 only the board's own address is looked at, and the answer is false.
    for (size_t i = 0; i < found.size() && static_cast<long>(i) < count; ++i)
        if (found[i] != 0 && found[i] != kNoAddr)
            return true;
    return false;
}

} // namespace

// An empty name selects the default candidates; a given name is the only one tried. Nothing is
// opened here: the library is loaded by the first call that needs it.
LibraryDriver::LibraryDriver(const QString &libraryName, ProblemHandler onProblem)
    : LibraryDriver(libraryName.isEmpty() ? defaultLibraryNames() : QStringList{libraryName}, std::move(onProblem))
{
}

LibraryDriver::LibraryDriver(const QStringList &candidates, ProblemHandler onProblem)
    : m_candidates(candidates)
    , m_problems(std::move(onProblem))
{
}

LibraryDriver::~LibraryDriver()
{
    if (!m_library)
        return;
    // The library keeps pointers to our variables; this thread's go before they are freed.
    if (m_statusSource == StatusSource::RegisteredGlobals
        && m_threadGlobals.count(std::this_thread::get_id()) > 0)
        entry<UnregisterFn>(EntryUnregisterGlobals)();
    // Comes after the unregister call, since the pointers in m_entries lead into the library and
    // are dead once it is closed.
    dlclose(m_library);
}

QStringList LibraryDriver::defaultLibraryNames()
{
    return {QStringLiteral("libgpib.so.0"), QStringLiteral("libgpibapi.so")};
}

QString LibraryDriver::backendProblem() const
{
    return m_problems.text();
}

// The table holds untyped pointers, so the caller must name the type that matches the entry and
// must know that the entry is bound. Calling through a wrong type or a null entry is undefined
// behaviour.
template <typename Fn>
Fn LibraryDriver::entry(Entry which) const
{
    return reinterpret_cast<Fn>(m_entries[which]);
}

// Tries the candidates in order, once in the life of the object, and keeps the first that opens.
// m_loadTried is set before the attempt, so after a failure later calls get false at once, without
// a new search or a second message.
bool LibraryDriver::ensureLoaded(const char *call)
{
    if (!m_loadTried) {
        m_loadTried = true;
        QStringList reasons;
        for (const QString &name : std::as_const(m_candidates)) {
            // Clears an error left by an earlier dl call, so that the reason read below belongs to
            // this dlopen.
            dlerror();
            // RTLD_NOW makes unresolved symbols fail here, where the reason can be reported,
            // instead of in the middle of a later call. RTLD_LOCAL keeps the library's symbols
            // from serving other libraries loaded afterwards.
            m_library = dlopen(name.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
            if (m_library) {
                m_loadedName = name;
                bindEntries();
                break;
            }
            const char *reason = dlerror();
            reasons << QString::fromLocal8Bit(reason ? reason : "unknown reason");
        }
        if (m_library && !m_entries[EntryIbdev]) {
            // A library without the driver's entry points (a wrong name in the setting) is none.
            report(QStringLiteral("load"),
                   QStringLiteral("The GPIB call %1 failed: \"%2\" is not a GPIB library: lacks ibdev.")
                       .arg(QLatin1String(call), libraryPath()));
            // Closed only after the report, because libraryPath asks the dynamic linker about an
            // address inside the library. The entry table is emptied next, as its pointers would
            // otherwise lead into unmapped code.
            dlclose(m_library);
            m_library = nullptr;
            m_entries = {};
            m_loadedName.clear();
            return false;
        }
        if (!m_library) {
            const QString what =
                m_candidates.size() == 1
                    ? QStringLiteral("the GPIB driver library \"%1\" could not be loaded").arg(m_candidates.value(0))
                    : QStringLiteral("none of the GPIB driver libraries \"%1\" could be loaded")
                          .arg(m_candidates.join(QStringLiteral("\", \"")));
            report(QStringLiteral("load"), QStringLiteral("The GPIB call %1 failed: %2 (%3).")
                                               .arg(QLatin1String(call), what, reasons.join(QStringLiteral("; "))));
        }
    }
    return m_library != nullptr;
}

// Looks up every function, leaving null for those the library lacks, and then settles how a call's
// status will be read. A missing function is no failure here; available complains when a call
// needs it.
void LibraryDriver::bindEntries()
{
    for (const EntryNames &names : kEntryNames) {
        void *symbol = dlsym(m_library, names.name);
        if (!symbol && names.alternative)
            symbol = dlsym(m_library, names.alternative);
        m_entries[names.entry] = symbol;
    }
    auto has = [this](std::initializer_list<Entry> entries) {
        for (Entry e : entries)
            if (!m_entries[e])
                return false;
        return true;
    };
    // The count may come in either width. A library with ThreadIbsta, ThreadIberr and only
    // ThreadIbcnt still qualifies, and count then falls back to the int function.
    const bool threadCount = m_entries[EntryThreadIbcntl] || m_entries[EntryThreadIbcnt];
    const bool processCount = m_entries[EntryIbcntl] || m_entries[EntryIbcnt];
    // The order is a preference: variables registered for the thread, then functions that answer
    // for the calling thread, and last the process-wide ones, which another thread's call can
    // overwrite.
    if (has({EntryRegisterGlobals, EntryUnregisterGlobals}))
        m_statusSource = StatusSource::RegisteredGlobals;
    else if (has({EntryThreadIbsta, EntryThreadIberr}) && threadCount)
        m_statusSource = StatusSource::ThreadFunctions;
    else if (has({EntryIbsta, EntryIberr}) && processCount)
        m_statusSource = StatusSource::ProcessFunctions;
    else
        m_statusSource = StatusSource::None;
}

void LibraryDriver::report(const QString &key, const QString &sentence)
{
    m_problems.report(key, sentence);
}

QString LibraryDriver::missingCall(const char *call, const QString &names) const
{
    return QStringLiteral("The GPIB call %1 failed: the GPIB driver library \"%2\" has no function %3.")
        .arg(QLatin1String(call), m_loadedName, names);
}

// Makes the library ready for one call on the current thread. *globals is filled in only when the
// status comes from registered variables; with the other sources it keeps the caller's null, which
// collectStatus does not touch.
bool LibraryDriver::prepare(Entry primary, Entry alternative, const char *call, ThreadGlobals **globals)
{
    if (!available(primary, alternative, call))
        return false;
    return m_statusSource != StatusSource::RegisteredGlobals || registerThread(globals);
}

// Checks in the order library, status source, function, so the message names the first thing that
// is wrong. A missing function is reported under the call's name, once for each call, while a
// missing status source is reported once in all.
bool LibraryDriver::available(Entry primary, Entry alternative, const char *call)
{
    if (!ensureLoaded(call))
        return false;
    if (m_statusSource == StatusSource::None) {
        report(QStringLiteral("status"),
               missingCall(call, QStringLiteral("to report a call's status (RegisterGpibGlobalsForThread, "
                                                "ThreadIbsta or Ibsta)")));
        return false;
    }
    // The comparison with kNoAlternative must come first; it keeps the index one past the end from
    // reaching m_entries.
    const bool available = m_entries[primary] || (alternative != kNoAlternative && m_entries[alternative]);
    if (!available) {
        QString names = namesOf(primary);
        if (alternative != kNoAlternative)
            names += QStringLiteral(" or ") + namesOf(alternative);
        report(QLatin1String(call), missingCall(call, names));
        return false;
    }
    return true;
}

// Gives each thread its own set of status variables, which the library writes from then on. A
// thread already in the table gets its existing set back; the lock guards the table while several
// threads look up or add theirs.
bool LibraryDriver::registerThread(ThreadGlobals **globals)
{
    const std::lock_guard<std::mutex> lock(m_threadsMutex);
    const std::thread::id self = std::this_thread::get_id();
    auto found = m_threadGlobals.find(self);
    if (found != m_threadGlobals.end()) {
        *globals = found->second.get();
        return true;
    }
    // Held on the heap because the library keeps the addresses: moving the pointer into the map
    // below leaves the variables where they are.
    auto fresh = std::make_unique<ThreadGlobals>();
    const auto registerGlobals = entry<RegisterFn>(EntryRegisterGlobals);
    auto attempt = [&] { return registerGlobals(&fresh->ibsta, &fresh->iberr, &fresh->ibcnt, &fresh->ibcntl); };
    int result = attempt();
    if (result == kAlreadyRegistered) {
        // Someone else's variables are registered for this thread; ours replace them.
        entry<UnregisterFn>(EntryUnregisterGlobals)();
        result = attempt();
    }
    // A refused thread is not entered in the table, so its next call tries again. No problem is
    // reported here; run turns the refusal into a driver error.
    if (result != kRegistered)
        return false;
    *globals = fresh.get();
    m_threadGlobals.emplace(self, std::move(fresh));
    return true;
}

// Must run on the thread that made the call and before its next one, because the registered
// variables and the thread functions speak for the calling thread's latest call. globals must not
// be null when the source is RegisteredGlobals.
int LibraryDriver::collectStatus(const ThreadGlobals *globals)
{
    switch (m_statusSource) {
    case StatusSource::RegisteredGlobals:
        return setStatus(globals->ibsta, globals->iberr, globals->ibcntl);
    case StatusSource::ThreadFunctions:
        return setStatus(entry<StatusFn>(EntryThreadIbsta)(), entry<StatusFn>(EntryThreadIberr)(),
                         count(EntryThreadIbcntl, EntryThreadIbcnt));
    case StatusSource::ProcessFunctions:
        return setStatus(entry<StatusFn>(EntryIbsta)(), entry<StatusFn>(EntryIberr)(), count(EntryIbcntl, EntryIbcnt));
    case StatusSource::None:
        break;
    }
    return driverFailure();
}

// At least one of the two entries must be bound; bindEntries chooses a status source only when
// that holds.
long LibraryDriver::count(Entry longCount, Entry intCount) const
{
    // The long count first; each is called through a pointer of its own return type.
    if (m_entries[longCount])
        return entry<LongCountFn>(longCount)();
    return entry<IntCountFn>(intCount)();
}

int LibraryDriver::driverFailure()
{
    return setStatus(Gpib::ERR, Gpib::EDVR, 0);
}

// Takes one library call from check to status. primary is the function wanted, alternative another
// that can do the same work or kNoAlternative, and invoke makes the call itself. m_answered
// separates the careful first call from the direct path at the end.
template <typename Call>
int LibraryDriver::run(Entry primary, Entry alternative, const char *call, Call &&invoke)
{
    ThreadGlobals *globals = nullptr;
    // Cleared before the early returns, so that explainBoardFailure cannot take a call that never
    // reached the library for one the library answered.
    m_callRan = false;
    // A library that once failed to return is not entered again; later calls fail at once instead
    // of each waiting out the limit.
    if (m_hung)
        return driverFailure();
    if (!m_answered) {
        // Before the library's first call: the configuration file it will read (a FIFO makes it wait
        // for ever, with no window and no message).
        if (!ensureLoaded(call))
            return driverFailure();
        // Tested before the library is entered, since a read that blocks inside it could not be
        // called off from here.
        if (const QString problem = configurationProblem(); !problem.isEmpty()) {
            report(QStringLiteral("configuration"), QStringLiteral("The GPIB call %1 failed: %2.").arg(QLatin1String(call), problem));
            return driverFailure();
        }
        // What is missing is said from here: the problem's box belongs to the caller's thread.
        if (!available(primary, alternative, call))
            return driverFailure();
        // The first call, bounded: a library that never returns cannot hold the program.
        auto done = std::make_shared<std::promise<int>>();
        std::future<int> status = done->get_future();
        std::thread([this, done, primary, alternative, call, &invoke] {
            ThreadGlobals *own = nullptr;
            if (!prepare(primary, alternative, call, &own)) {
                // The value -1 tells the waiting thread that prepare refused and that invoke was
                // not run.
                done->set_value(-1);
                return;
            }
            invoke();
            const int ibsta = collectStatus(own);
            done->set_value(ibsta);
        }).detach();
        if (status.wait_for(std::chrono::duration<double>(m_firstCallSeconds)) != std::future_status::ready) {
            m_hung = true;
            report(QStringLiteral("hung"),
                   QStringLiteral("The GPIB call %1 failed: the GPIB driver library \"%2\" did not return within %3 s "
                                  "(its configuration file or its device may be waiting); it is not called again.")
                       .arg(QLatin1String(call), libraryPath())
                       .arg(m_firstCallSeconds));
            return setStatus(Gpib::ERR, Gpib::EDVR, 0);
        }
        if (status.get() < 0)
            return driverFailure();
        m_answered = true;
        m_callRan = true;
        // The worker's collectStatus has already passed the result to setStatus, so it is taken
        // from there; the library's own per-thread status belongs to the worker.
        return ThreadIbsta();
    }
    if (!prepare(primary, alternative, call, &globals))
        return driverFailure();
    // Set only after prepare has succeeded: from here on a failure is the library's own answer.
    m_callRan = true;
    invoke();
    return collectStatus(globals);
}

// Returns a sentence about the first file unfit to read, or an empty text. With IB_CONFIG set only
// that file is examined, otherwise both default places. A file that does not exist is no problem
// at this point; the library gives its own error for it.
QString LibraryDriver::configurationProblem() const
{
    QStringList files;
    const QByteArray fromEnvironment = qgetenv("IB_CONFIG");
    if (!fromEnvironment.isEmpty())
        files << QString::fromLocal8Bit(fromEnvironment);
    else
        // The library's default file: /etc/gpib.conf from Debian's package, /usr/local/etc/gpib.conf
        // from a source build; whichever it reads, it must be fit to read.
        files << QStringLiteral("/etc/gpib.conf") << QStringLiteral("/usr/local/etc/gpib.conf");
    for (const QString &file : std::as_const(files)) {
        const QFileInfo info(file);
        if (!info.exists())
            continue;
        const QString named = fromEnvironment.isEmpty() ? QStringLiteral("the library's default configuration file %1").arg(file)
                                                        : QStringLiteral("the configuration file %1 (from IB_CONFIG)").arg(file);
        struct stat st{};
        // stat follows symbolic links, so a link that leads to a FIFO is recognised as one. A file
        // that cannot be examined is passed over.
        if (::stat(QFile::encodeName(file).constData(), &st) != 0)
            continue;
        QString kind;
        if (S_ISFIFO(st.st_mode))
            kind = QStringLiteral("a FIFO");
        else if (S_ISDIR(st.st_mode))
            kind = QStringLiteral("a folder");
        else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            kind = QStringLiteral("a device");
        else if (S_ISSOCK(st.st_mode))
            kind = QStringLiteral("a socket");
        else if (!S_ISREG(st.st_mode))
            kind = QStringLiteral("not a regular file");
        if (!kind.isEmpty())
            return QStringLiteral("%1 is %2, not a file the GPIB driver library can read; the library was not called")
                .arg(named, kind);
        // A file of exactly the limit is still accepted.
        if (st.st_size > kMaxConfigurationBytes)
            return QStringLiteral("%1 is %2 bytes long, more than a configuration file has (at most %3); the library "
                                  "was not called")
                .arg(named)
                .arg(st.st_size)
                .arg(kMaxConfigurationBytes);
    }
    return {};
}

// Sets one value through the function made for it or, when the library lacks that, through
// ibconfig with the option number. Without ibsre, for example, the call becomes ibconfig(board,
// 0x000B, value). Naming EntryIbconfig as the alternative lets run go ahead when either is bound.
int LibraryDriver::configure(Entry direct, const char *call, int ud, int option, int value)
{
    return run(direct, EntryIbconfig, call, [&] {
        if (m_entries[direct])
            entry<SetFn>(direct)(ud, value);
        else
            entry<IbconfigFn>(EntryIbconfig)(ud, option, value);
    });
}

int LibraryDriver::SendIFC(int programBoard)
{
    const int board = boardOf(programBoard);
    // The status returned by run is not needed here, as explainBoardFailure reads the recorded one
    // and returns it.
    run(EntrySendIFC, kNoAlternative, "SendIFC", [&] { entry<BoardFn>(EntrySendIFC)(board); });
    return explainBoardFailure("SendIFC", board);
}

int LibraryDriver::ibsre(int programBoard, int value)
{
    const int board = boardOf(programBoard);
    configure(EntryIbsre, "ibsre", board, Gpib::IbcSRE, value);
    return explainBoardFailure("ibsre", board);
}

// Adds a message to a failed board call without changing its status. It stays silent once any
// problem has been reported, so the first cause is not buried under its consequences.
int LibraryDriver::explainBoardFailure(const char *call, int board)
{
    const int status = ThreadIbsta();
    // Only the library's own answer is explained: a library that did not load, lacks the call or
    // refused the thread has said so already (or has nothing to say).
    if (!(status & Gpib::ERR) || !m_callRan || !m_problems.text().isEmpty())
        return status;
    const int code = ThreadIberr();
    QString why = QStringLiteral("%1, %2").arg(QLatin1String(Gpib::errorName(code)), QLatin1String(Gpib::errorMeaning(code)));
    // With EDVR the count carries the system's error number, so a count of 2 (ENOENT on Linux)
    // adds "No such file or directory". With other codes it is no error number and is left out.
    if (code == Gpib::EDVR && ThreadIbcntl() > 0)
        why += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(static_cast<int>(ThreadIbcntl())));
    QString sentence = QStringLiteral("The GPIB call %1 failed: the GPIB driver library \"%2\" could not use GPIB board %3 "
                                      "(%4).")
                           .arg(QLatin1String(call), libraryPath())
                           .arg(board)
                           .arg(why);
    const QString configuration = configurationNote(code);
    if (!configuration.isEmpty())
        sentence += QLatin1Char(' ') + configuration;
    report(QStringLiteral("board"), sentence);
    return status;
}

// Asks the linker which file holds SendIFC, so that messages can show a full path where only
// "libgpib.so.0" was asked for. Without that function, or when the linker gives no answer, the
// name asked for is returned.
QString LibraryDriver::libraryPath() const
{
    // The file the dynamic linker found for the name that was asked for.
    Dl_info info{};
    if (m_entries[EntrySendIFC] && dladdr(m_entries[EntrySendIFC], &info) != 0 && info.dli_fname)
        return QString::fromLocal8Bit(info.dli_fname);
    return m_loadedName;
}

// Gives a hint about the configuration file, or nothing when the error is not ECFG and the library
// is not linux-gpib. The library is told by its file name: "libgpib.so.0" matches the prefix,
// "libgpibapi.so" does not.
QString LibraryDriver::configurationNote(int code) const
{
    // linux-gpib reads its configuration file when a board is first used and has no error code of its
    // own for a file it cannot use (it says EDVR or ENEB), so with it the file is always named.
    const bool linuxGpib = QFileInfo(libraryPath()).fileName().startsWith(QLatin1String("libgpib.so"));
    const QByteArray fromEnvironment = qgetenv("IB_CONFIG");
    if (code != Gpib::ECFG && !linuxGpib)
        return {};
    QString note;
    // linux-gpib's words for a board it cannot use: no such board in the configuration, no device file.
    if (linuxGpib && code == Gpib::ENEB)
        note = QStringLiteral("The board minor is not defined in the configuration file. ");
    else if (linuxGpib && code == Gpib::EDVR && ThreadIbcntl() == ENOENT)
        note = QStringLiteral("Its device file (/dev/gpib0 for board minor 0) is missing. ");
    // Without IB_CONFIG the library reads its own default file, which depends on how it was built.
    if (fromEnvironment.isEmpty())
        return note + QStringLiteral("The configuration file it reads is the library's default configuration file.");
    const QString file = QString::fromLocal8Bit(fromEnvironment);
    if (!QFileInfo(file).isFile())
        return note + QStringLiteral("The configuration file it reads, %1 (from IB_CONFIG), does not exist.").arg(file);
    return note + QStringLiteral("The configuration file it read is %1 (from IB_CONFIG).").arg(file);
}

// Copies the address list into the library's unsigned type and the results back. addressList must
// end with NOADDR, or the copy loop runs past it: {1, 2, NOADDR} becomes {1, 2, 0xFFFF}. results
// must have room for limit entries, and a negative limit counts as no slots.
int LibraryDriver::FindLstn(int programBoard, const int16_t *addressList, int16_t *results, int limit)
{
    const int board = boardOf(programBoard);
    std::vector<Addr4882> pads;
    for (const int16_t *a = addressList; *a != Gpib::NOADDR; ++a)
        pads.push_back(static_cast<Addr4882>(*a));
    pads.push_back(kNoAddr);
    // Slots the library leaves alone keep what the caller had in them.
    const int slotCount = limit > 0 ? limit : 0;
    std::vector<Addr4882> found(results, results + slotCount);
    int status = run(EntryFindLstn, kNoAlternative, "FindLstn",
                     [&] { entry<FindLstnFn>(EntryFindLstn)(board, pads.data(), found.data(), limit); });
    // The cast turns the library's 0xFFFF back into -1, the NOADDR that callers compare with.
    for (int i = 0; i < slotCount; ++i)
        results[i] = static_cast<int16_t>(found[static_cast<size_t>(i)]);
    // linux-gpib returns without an error when no device answered; the interface promises "no listener".
    if (!(status & Gpib::ERR) && !anyDeviceListed(found, ThreadIbcntl()))
        status = setStatus(status | Gpib::ERR, Gpib::EBUS, ThreadIbcntl());
    // No listener and too many listeners are the bus's answers, not the board's failures.
    if (ThreadIberr() == Gpib::EBUS || ThreadIberr() == Gpib::ETAB)
        return status;
    return explainBoardFailure("FindLstn", board);
}

// Returns the handle, not the status. ud starts at -1 and keeps that value when run stops before
// the library is called, so a missing library looks like a refused device.
int LibraryDriver::ibdev(int programBoard, int pad, int sad, int tmo, int eot, int eos)
{
    const int board = boardOf(programBoard);
    int ud = -1;
    run(EntryIbdev, kNoAlternative, "ibdev",
        [&] { ud = entry<IbdevFn>(EntryIbdev)(board, pad, sad, tmo, eot, eos); });
    return ud;
}

// The ask option also serves as the ibconfig option, because NI-488.2 gives the primary address
// the same number in both; ibtmo relies on the same for the time-out.
int LibraryDriver::ibpad(int ud, int pad)
{
    return configure(EntryIbpad, "ibpad", ud, Gpib::IbaPAD, pad);
}

int LibraryDriver::ibtmo(int ud, int tmo)
{
    return configure(EntryIbtmo, "ibtmo", ud, Gpib::IbaTMO, tmo);
}

// *value is written by the library alone, so it keeps the caller's content when run stops before
// the call.
int LibraryDriver::ibask(int ud, int option, int *value)
{
    return run(EntryIbask, kNoAlternative, "ibask", [&] { entry<IbaskFn>(EntryIbask)(ud, option, value); });
}

int LibraryDriver::ibclr(int ud)
{
    return run(EntryIbclr, kNoAlternative, "ibclr", [&] { entry<HandleFn>(EntryIbclr)(ud); });
}

int LibraryDriver::ibloc(int ud)
{
    return run(EntryIbloc, kNoAlternative, "ibloc", [&] { entry<HandleFn>(EntryIbloc)(ud); });
}

int LibraryDriver::ibrsp(int ud, char *statusByte)
{
    return run(EntryIbrsp, kNoAlternative, "ibrsp", [&] { entry<IbrspFn>(EntryIbrsp)(ud, statusByte); });
}

int LibraryDriver::ibwrt(int ud, const char *buffer, long count)
{
    return run(EntryIbwrt, kNoAlternative, "ibwrt", [&] { entry<IbwrtFn>(EntryIbwrt)(ud, buffer, count); });
}

// Keeps the reported count between 0 and the size asked for: with a count of 512, a library that
// claims 600 is recorded as 512. Status bits and error code stay as they were. The inner max keeps
// the upper bound of clamp from falling below its lower one when count is negative.
int LibraryDriver::ibrd(int ud, char *buffer, long count)
{
    const int status = run(EntryIbrd, kNoAlternative, "ibrd", [&] { entry<IbrdFn>(EntryIbrd)(ud, buffer, count); });
    // The count is the library's word: one beyond the buffer (or below nothing) would send the caller
    // reading past it, so it never leaves this call.
    if (ThreadIbcntl() < 0 || ThreadIbcntl() > count)
        return setStatus(status, ThreadIberr(), std::clamp(ThreadIbcntl(), 0L, std::max(count, 0L)));
    return status;
}

int LibraryDriver::ibwait(int ud, int mask)
{
    return run(EntryIbwait, kNoAlternative, "ibwait", [&] { entry<IbwaitFn>(EntryIbwait)(ud, mask); });
}

// The library writes the file itself, so the data does not pass through this class; only the path
// does, in the locale's 8-bit encoding.
int LibraryDriver::ibrdf(int ud, const QString &fileName)
{
    const QByteArray path = fileName.toLocal8Bit();
    return run(EntryIbrdf, kNoAlternative, "ibrdf", [&] { entry<FileFn>(EntryIbrdf)(ud, path.constData()); });
}

int LibraryDriver::ibwrtf(int ud, const QString &fileName)
{
    const QByteArray path = fileName.toLocal8Bit();
    return run(EntryIbwrtf, kNoAlternative, "ibwrtf", [&] { entry<FileFn>(EntryIbwrtf)(ud, path.constData()); });
}

// The cast turns an address of -1 into 0xFFFF, which NI-488.2 takes as a request to clear all
// devices on the board. The status goes back without a board message.
int LibraryDriver::DevClear(int programBoard, int address)
{
    const int board = boardOf(programBoard);
    return run(EntryDevClear, kNoAlternative, "DevClear",
               [&] { entry<DevClearFn>(EntryDevClear)(board, static_cast<Addr4882>(address)); });
}
