/*
 * Runs each call of the wrapped back end as a job on the worker thread, so that the calling thread
 * can keep a window painted while a slow instrument answers. The overrides pack their arguments
 * into a lambda for call(), which has runOnWorker() queue it, waits for the end in waitFor() and
 * then copies the back end's status into this object. The wait first blocks quietly and turns into
 * a nested event loop only when the job is slow. Lambdas hold references into the caller's stack,
 * so no path may return before the job is done.
 */
#include "bus/ui/ResponsiveDriver.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>

// Held through a shared_ptr by both sides: after a quick call the waiting thread has already gone
// on when the queued "done" lambda still looks at the job. The mutex guards done, not loop.
struct ResponsiveDriver::Job
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // The loop waiting for this job; touched by the waiting thread only.
    QEventLoop *loop = nullptr;
};

ResponsiveDriver::ResponsiveDriver(std::unique_ptr<GpibDriver> backEnd)
    : m_backEnd(std::move(backEnd))
    , m_workerContext(std::make_unique<QObject>())
    , m_callerContext(std::make_unique<QObject>())
{
    m_worker.setObjectName(QStringLiteral("GPIB calls"));
    // Queued lambdas run on the thread their context object lives on, so this move is what brings
    // them to the worker.
    m_workerContext->moveToThread(&m_worker);
    // A back end with sockets or timers of its own must own them on the thread that uses them.
    if (auto *object = dynamic_cast<QObject *>(m_backEnd.get()))
        object->moveToThread(&m_worker);
    m_worker.start();
}

ResponsiveDriver::~ResponsiveDriver()
{
    // quit() lets a running call finish and wait() returns once the thread has ended. Only then
    // are the members destroyed, so the back end and both context objects outlive the last call.
    m_worker.quit();
    m_worker.wait();
}

int ResponsiveDriver::call(const std::function<int(GpibDriver &)> &invoke)
{
    int result = 0;
    int ibsta = 0;
    int iberr = 0;
    long ibcntl = 0;
    // The status is read in the same job as the call, so no other queued call can overwrite it in
    // between, and on the worker, where the call itself ran.
    runOnWorker([this, &invoke, &result, &ibsta, &iberr, &ibcntl] {
        result = invoke(*m_backEnd);
        ibsta = m_backEnd->ThreadIbsta();
        iberr = m_backEnd->ThreadIberr();
        ibcntl = m_backEnd->ThreadIbcntl();
    });
    setStatus(ibsta, iberr, ibcntl);
    return result;
}

void ResponsiveDriver::runOnWorker(const std::function<void()> &work) const
{
    // A call made from the worker itself runs directly. Queued, it would wait for a thread that is
    // busy waiting.
    if (QThread::currentThread() == &m_worker) {
        work();
        return;
    }
    auto job = std::make_shared<Job>();
    QObject *caller = m_callerContext.get();
    QMetaObject::invokeMethod(
        m_workerContext.get(),
        [job, &work, caller] {
            work();
            {
                // Setting done under the lock keeps the wake-up from being missed between the
                // waiter's check and its sleep. After this point work must not be used, since the
                // caller may have returned and its references be gone.
                const std::lock_guard<std::mutex> lock(job->mutex);
                job->done = true;
            }
            job->finished.notify_all();
            // A condition variable cannot wake an event loop, so the end is also posted to the
            // caller's thread. There it quits the loop if one is waiting and does nothing after a
            // quick call.
            QMetaObject::invokeMethod(
                caller,
                [job] {
                    if (job->loop)
                        job->loop->quit();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    waitFor(job);
}

// Tells the window about the first wait to begin and the last to end. With one wait inside another
// the count goes 1, 2, 1, 0, and the notice is called at the first 1 with true and at the 0 with
// false.
void ResponsiveDriver::noteLongWait(bool waiting) const
{
    m_longWaits += waiting ? 1 : -1;
    if (m_waitNotice && m_longWaits == (waiting ? 1 : 0))
        m_waitNotice(waiting);
}

void ResponsiveDriver::waitFor(const std::shared_ptr<Job> &job) const
{
    {
        std::unique_lock<std::mutex> lock(job->mutex);
        // A call finished within this time returns without any event being processed, so nothing
        // in the program can run in between.
        if (job->finished.wait_for(lock, std::chrono::milliseconds(kQuietMilliseconds), [&job] { return job->done; }))
            return;
    }
    // Still busy: the window paints and shows that it waits, but nothing the user does runs meanwhile.
    const bool window = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr
                        && QThread::currentThread() == QCoreApplication::instance()->thread();
    // Override cursors form a stack, so a nested wait adds and removes its own and leaves the
    // outer one showing.
    if (window)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QEventLoop loop;
    // Needs no lock, because the lambda that reads it is delivered on this thread, and not before
    // the loop runs.
    job->loop = &loop;
    // A long wait: the window shows its commands unavailable, as they are.
    bool noticed = false;
    QTimer notice;
    notice.setSingleShot(true);
    QObject::connect(&notice, &QTimer::timeout, &loop, [this, &noticed] {
        noticed = true;
        noteLongWait(true);
    });
    // The quiet time has already passed, so 150 - 40 = 110 ms more make up the 150 ms.
    notice.start(kNoticeMilliseconds - kQuietMilliseconds);
    bool done = false;
    {
        // The job may have ended since the quiet wait gave up, in which case no loop is started.
        const std::lock_guard<std::mutex> lock(job->mutex);
        done = job->done;
    }
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The "done" lambda may still be in the queue, and without this it would call quit() on a loop
    // that no longer exists.
    job->loop = nullptr;
    notice.stop();
    if (noticed)
        noteLongWait(false);
    if (window)
        QGuiApplication::restoreOverrideCursor();
    // The loop also ends when the program is quitting; the result is still needed before going on.
    std::unique_lock<std::mutex> lock(job->mutex);
    job->finished.wait(lock, [&job] { return job->done; });
}

int ResponsiveDriver::SendIFC(int board)
{
    return call([=](GpibDriver &d) { return d.SendIFC(board); });
}

int ResponsiveDriver::ibsre(int board, int value)
{
    return call([=](GpibDriver &d) { return d.ibsre(board, value); });
}

int ResponsiveDriver::FindLstn(int board, const int16_t *addressList, int16_t *results, int limit)
{
    // Copies the pointers, not the arrays: the worker reads and fills the caller's own memory
    // while the caller waits. The same holds for the buffers of ibrd, ibwrt, ibrsp and ibask.
    return call([=](GpibDriver &d) { return d.FindLstn(board, addressList, results, limit); });
}

int ResponsiveDriver::ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    return call([=](GpibDriver &d) { return d.ibdev(board, pad, sad, tmo, eot, eos); });
}

int ResponsiveDriver::ibpad(int ud, int pad)
{
    return call([=](GpibDriver &d) { return d.ibpad(ud, pad); });
}

int ResponsiveDriver::ibtmo(int ud, int tmo)
{
    return call([=](GpibDriver &d) { return d.ibtmo(ud, tmo); });
}

int ResponsiveDriver::ibask(int ud, int option, int *value)
{
    return call([=](GpibDriver &d) { return d.ibask(ud, option, value); });
}

int ResponsiveDriver::ibclr(int ud)
{
    return call([=](GpibDriver &d) { return d.ibclr(ud); });
}

int ResponsiveDriver::ibloc(int ud)
{
    return call([=](GpibDriver &d) { return d.ibloc(ud); });
}

int ResponsiveDriver::ibrsp(int ud, char *statusByte)
{
    return call([=](GpibDriver &d) { return d.ibrsp(ud, statusByte); });
}

int ResponsiveDriver::ibwrt(int ud, const char *buffer, long count)
{
    return call([=](GpibDriver &d) { return d.ibwrt(ud, buffer, count); });
}

int ResponsiveDriver::ibrd(int ud, char *buffer, long count)
{
    return call([=](GpibDriver &d) { return d.ibrd(ud, buffer, count); });
}

int ResponsiveDriver::ibwait(int ud, int mask)
{
    return call([=](GpibDriver &d) { return d.ibwait(ud, mask); });
}

int ResponsiveDriver::ibrdf(int ud, const QString &fileName)
{
    return call([&fileName, ud](GpibDriver &d) { return d.ibrdf(ud, fileName); });
}

int ResponsiveDriver::ibwrtf(int ud, const QString &fileName)
{
    return call([&fileName, ud](GpibDriver &d) { return d.ibwrtf(ud, fileName); });
}

int ResponsiveDriver::DevClear(int board, int address)
{
    return call([=](GpibDriver &d) { return d.DevClear(board, address); });
}

bool ResponsiveDriver::busLost() const
{
    bool lost = false;
    // Goes through the queue like a bus call, so the answer reflects all calls queued before it,
    // but leaves the status of the last call as it was.
    runOnWorker([this, &lost] { lost = m_backEnd->busLost(); });
    return lost;
}

QString ResponsiveDriver::backendProblem() const
{
    // Written by the back end during its calls; read between them, on the caller's side of the queue.
    QString problem;
    runOnWorker([this, &problem] { problem = m_backEnd->backendProblem(); });
    return problem;
}
