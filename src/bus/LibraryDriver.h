#pragma once

#include "bus/DriverProblems.h"
#include "station/GpibDriver.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// The bus through an NI-488.2-compatible C library loaded by name at the first bus call: linux-gpib's
// libgpib.so.0 or NI-488.2 for Linux's libgpibapi.so. Each call's status comes from the library's
// per-thread globals (RegisterGpibGlobalsForThread), its per-thread status functions (ThreadIbsta)
// or its process status functions (Ibsta), whichever it has, in that order.
//
// A library that will not load, or lacks a call, never crashes the program: the call reports ERR
// with error code 0, and a sentence naming the library and the call goes once to the problem
// handler and stays in backendProblem().
class LibraryDriver : public GpibDriver
{
public:
    using ProblemHandler = std::function<void(const QString &)>;

    // An empty name tries the default libraries in order.
    explicit LibraryDriver(const QString &libraryName = {}, ProblemHandler onProblem = {});
    // Tries each name in order; the first that loads is used.
    LibraryDriver(const QStringList &candidates, ProblemHandler onProblem);
    ~LibraryDriver() override;
    LibraryDriver(const LibraryDriver &) = delete;
    LibraryDriver &operator=(const LibraryDriver &) = delete;

    static QStringList defaultLibraryNames();

    // The library's board the program's board 0 is (GPIBn::INTFC); 0 unless set.
    void useBoard(int board) { m_board = board; }
    int board() const { return m_board; }

    // The name that loaded; empty before the first call or when none did.
    QString loadedLibrary() const { return m_loadedName; }

    int SendIFC(int board) override;
    int ibsre(int board, int value) override;
    int FindLstn(int board, const int16_t *addressList, int16_t *results, int limit) override;
    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override;
    int ibpad(int ud, int pad) override;
    int ibtmo(int ud, int tmo) override;
    int ibask(int ud, int option, int *value) override;
    int ibclr(int ud) override;
    int ibloc(int ud) override;
    int ibrsp(int ud, char *statusByte) override;
    int ibwrt(int ud, const char *buffer, long count) override;
    int ibrd(int ud, char *buffer, long count) override;
    int ibwait(int ud, int mask) override;
    int ibrdf(int ud, const QString &fileName) override;
    int ibwrtf(int ud, const QString &fileName) override;
    int DevClear(int board, int address) override;

    QString backendProblem() const override;

    // The entry points looked up in the library.
    enum Entry {
        EntrySendIFC,
        EntryIbsre,
        EntryFindLstn,
        EntryIbdev,
        EntryIbpad,
        EntryIbtmo,
        EntryIbask,
        EntryIbclr,
        EntryIbloc,
        EntryIbrsp,
        EntryIbwrt,
        EntryIbrd,
        EntryIbwait,
        EntryIbrdf,
        EntryIbwrtf,
        EntryDevClear,
        EntryIbconfig,
        EntryRegisterGlobals,
        EntryUnregisterGlobals,
        EntryThreadIbsta,
        EntryThreadIberr,
        EntryThreadIbcntl,
        EntryThreadIbcnt,
        EntryIbsta,
        EntryIberr,
        EntryIbcntl,
        EntryIbcnt,
        EntryCount
    };

    // The most bytes of a configuration file the library is given to read.
    static constexpr qint64 kMaxConfigurationBytes = 1024 * 1024;
    // How long the library's first call may take (it opens its configuration and its device).
    static constexpr double kFirstCallSeconds = 10.0;
    void setFirstCallBound(double seconds) { m_firstCallSeconds = seconds; }

private:
    int boardOf(int programBoard) const { return programBoard == 0 ? m_board : programBoard; }
    // Where the status of a call is read.
    enum class StatusSource { None, RegisteredGlobals, ThreadFunctions, ProcessFunctions };

    // The variables a library with RegisterGpibGlobalsForThread writes after each call of a thread.
    struct ThreadGlobals
    {
        int ibsta = 0;
        int iberr = 0;
        int ibcnt = 0;
        long ibcntl = 0;
    };

    bool ensureLoaded(const char *call);
    void bindEntries();
    bool prepare(Entry primary, Entry alternative, const char *call, ThreadGlobals **globals);
    // Loaded, reporting status, and with the call's entry point (each missing one said once).
    bool available(Entry primary, Entry alternative, const char *call);
    bool registerThread(ThreadGlobals **globals);
    int collectStatus(const ThreadGlobals *globals);
    int driverFailure();
    // After a board-level call: a failure of the board is told in words, once (the library, the
    // board, the driver's error and what it means, the system's reason, the configuration file).
    int explainBoardFailure(const char *call, int board);
    QString libraryPath() const;
    QString configurationNote(int code) const;
    // The configuration file the library will read, looked at before its first call: a sentence when
    // the library must not be given it (not a regular file, larger than MaxConfigurationBytes).
    QString configurationProblem() const;
    // The byte count of the last call through the library's long function, else its int one.
    long count(Entry longCount, Entry intCount) const;
    void report(const QString &key, const QString &sentence);
    QString missingCall(const char *call, const QString &names) const;

    // Runs one library call (by its primary entry or, failing that, the alternative): loads the
    // library on first use and reads the call's status afterwards.
    template <typename Call>
    int run(Entry primary, Entry alternative, const char *call, Call &&invoke);
    template <typename Fn>
    Fn entry(Entry which) const;

    // ibpad, ibtmo and ibsre, or their ibconfig option where the library has only that.
    int configure(Entry direct, const char *call, int ud, int option, int value);

    QStringList m_candidates;
    DriverProblems m_problems;
    void *m_library = nullptr;
    bool m_loadTried = false;
    QString m_loadedName;
    int m_board = 0;
    std::array<void *, EntryCount> m_entries{};
    StatusSource m_statusSource = StatusSource::None;
    bool m_callRan = false;   // the last call reached the library
    bool m_answered = false;  // a call has returned from the library
    bool m_hung = false;      // a first call did not return: the library is not called again
    double m_firstCallSeconds = kFirstCallSeconds;

    std::mutex m_threadsMutex;
    std::map<std::thread::id, std::unique_ptr<ThreadGlobals>> m_threadGlobals;
};
