#pragma once

#include "station/GpibDriver.h"

#include <QThread>

#include <functional>
#include <memory>

class QEventLoop;
class QObject;

// The window build's bus: every call of the wrapped back end runs on one worker thread of its own, in
// the order made, while the window thread waits for its result. A call that is still busy after a
// moment lets the window paint and shows the wait cursor, but takes no user input, so the caller sees
// the same order of operations as with a blocking call and a click made meanwhile reaches the program
// only afterwards. Each call is bounded by the back end's own time-out.
//
// The back end must not touch the window from inside a call, and whatever it reads that the window
// thread writes (the clock, the simulated bench) is only written between calls.
class ResponsiveDriver : public GpibDriver
{
public:
    explicit ResponsiveDriver(std::unique_ptr<GpibDriver> backEnd);
    ~ResponsiveDriver() override;
    ResponsiveDriver(const ResponsiveDriver &) = delete;
    ResponsiveDriver &operator=(const ResponsiveDriver &) = delete;

    // How long a call may take before the window is let paint and the wait cursor shows.
    static constexpr int kQuietMilliseconds = 40;
    // How long a call may take before the window is told that it takes no input (a long wait only,
    // so that its controls do not flicker at every slower call).
    static constexpr int kNoticeMilliseconds = 150;

    // Told true when a call has waited that long, and false when the last such wait has ended.
    using WaitNotice = std::function<void(bool waiting)>;
    void setWaitNotice(WaitNotice notice) { m_waitNotice = std::move(notice); }

    GpibDriver &backEnd() { return *m_backEnd; }
    // The thread the back end's calls run on.
    QThread *workerThread() { return &m_worker; }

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
    bool busLost() const override;

private:
    struct Job;

    // Runs one call of the back end on the worker and takes over the status it left.
    int call(const std::function<int(GpibDriver &)> &invoke);
    // Runs work on the worker, after every call queued before it, and returns when it is done.
    void runOnWorker(const std::function<void()> &work) const;
    void waitFor(const std::shared_ptr<Job> &job) const;
    void noteLongWait(bool waiting) const;

    std::unique_ptr<GpibDriver> m_backEnd;
    QThread m_worker;
    // Lives on the worker: the calls are queued to it.
    std::unique_ptr<QObject> m_workerContext;
    // Lives on the window thread: the worker's "done" reaches the waiting loop through it.
    std::unique_ptr<QObject> m_callerContext;
    WaitNotice m_waitNotice;
    // Long waits going on (a call may be made while another waits); touched by the window thread only.
    mutable int m_longWaits = 0;
};
