/*
 * Sends the spooled records to the results database on a background thread, so the run never waits
 * on a connection. A call to send leaves the newest target and folder in the shared state and
 * raises a flag; the worker makes passes over the spool until it finds that flag down, then marks
 * itself idle and wakes whoever waits. At most one worker runs per courier.
 */
#include "results/SpoolCourier.h"

#include "results/ResultSpool.h"
#include "results/ResultStore.h"

#include <QDir>

#include <condition_variable>
#include <mutex>
#include <thread>

// Held jointly by the courier and its worker, so it lasts until both are gone. Every field is read
// and written under the mutex.
struct SpoolCourier::Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
    // A request not yet taken up. Requests merge: three sends during one pass lead to a single
    // further pass.
    bool again = false;
    // Never cleared, so after one interrupt later waits return at once too.
    bool interrupted = false;
    DatabaseTarget target;
    QString folder;
    Note note;
};

namespace {

void tell(const SpoolCourier::Note &note, const QString &text)
{
    if (note)
        note(text);
}

// Why the database did not take the record, in one line: "refused" only when it answered with a refusal.
QString causeOf(const DatabaseTarget &target, const ResultStore &store)
{
    switch (store.fault()) {
    case ResultStore::Fault::Refused:
        return QStringLiteral("Results database %1 refused the record (%2)").arg(target.displayName(), store.error());
    case ResultStore::Fault::NoAnswer:
    case ResultStore::Fault::ConnectionLost:
        return QStringLiteral("Results database %1 did not store the record (%2)").arg(target.displayName(), store.error());
    case ResultStore::Fault::None:
    case ResultStore::Fault::Unreachable:
        break;
    }
    return QStringLiteral("Results database %1 not reached (%2)").arg(target.displayName(), store.error());
}

// What a pass left behind, in the words a technician needs: who did not answer, or who refused.
void report(const SpoolCourier::Note &note, const DatabaseTarget &target, const QString &folder,
            const ResultStore &store, const ResultSpool::Sent &sent)
{
    const QString where = QDir::toNativeSeparators(folder);
    // The three outcomes are told independently, so one pass can give several notes; a pass that
    // left nothing behind says nothing.
    if (sent.waiting > 0) {
        const QString cause = causeOf(target, store);
        tell(note, QStringLiteral("%1; %2 record(s) wait in %3.").arg(cause).arg(sent.waiting).arg(where));
    }
    for (const QString &line : sent.setAside)
        tell(note, line);
    if (sent.unreadable > 0)
        tell(note, QStringLiteral("%1 file(s) in %2 are no result record and were left there.").arg(sent.unreadable).arg(where));
}

void passes(const std::shared_ptr<SpoolCourier::Shared> &shared)
{
    std::unique_lock lock(shared->mutex);
    while (shared->again) {
        shared->again = false;
        // Copied under the lock and used without it, so send, setNote and idle are not held up by
        // a slow database. The note is therefore called on this thread, with the mutex free.
        const DatabaseTarget target = shared->target;
        const QString folder = shared->folder;
        const SpoolCourier::Note note = shared->note;
        lock.unlock();
        {
            // The connection lives and ends on this thread, as Qt SQL requires.
            ResultStore store(target);
            const ResultSpool::Sent sent = ResultSpool(folder).sendAll(store);
            report(note, target, folder, store, sent);
        }
        lock.lock();
    }
    // Still under the lock that saw the flag down: a send either came before and was taken up, or
    // finds no worker and starts one. No request falls between.
    shared->running = false;
    shared->changed.notify_all();
}

} // namespace

SpoolCourier::SpoolCourier()
    : m_shared(std::make_shared<Shared>())
{
}

// Neither stops nor joins the worker, which goes on with its own share of the state.
SpoolCourier::~SpoolCourier() = default;

void SpoolCourier::setNote(Note note)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->note = std::move(note);
}

void SpoolCourier::send(const DatabaseTarget &target, const QString &folder)
{
    if (!target.valid() || target.kind == DatabaseTarget::Kind::None)
        return;
    std::lock_guard lock(m_shared->mutex);
    // Replaces a target still waiting for its pass; the pass under way keeps its copies.
    m_shared->target = target;
    m_shared->folder = folder;
    m_shared->again = true;
    if (m_shared->running)
        return;
    // Set before the thread starts, so a waitUntil right after send does not take the courier for
    // idle.
    m_shared->running = true;
    // Detached: a pass held by a stalled server must not hold the program; the shared state outlives us.
    std::thread(passes, m_shared).detach();
}

bool SpoolCourier::waitUntil(Clock::time_point deadline)
{
    std::unique_lock lock(m_shared->mutex);
    // Returns early on an interrupt: with a 10 s bound and an interrupt after 2 s, the caller gets
    // false at 2 s if the pass is still going.
    m_shared->changed.wait_until(lock, deadline, [this] { return !m_shared->running || m_shared->interrupted; });
    return !m_shared->running;
}

bool SpoolCourier::idle() const
{
    std::lock_guard lock(m_shared->mutex);
    return !m_shared->running;
}

// Releases those who wait but leaves the pass itself running.
void SpoolCourier::interrupt()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->interrupted = true;
    m_shared->changed.notify_all();
}
