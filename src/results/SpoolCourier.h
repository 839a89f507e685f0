#pragma once

#include "station/DatabaseTarget.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// Sends the spool to the results database on a thread of its own, so a database that is slow or stalled
// never holds the window, a run or the program's end beyond the bound its caller chooses. A call to send
// while a pass is under way asks for one more pass; the thread ends when nothing more is asked. A thread
// held by a stalled server is left behind: the program then ends without waiting for it.
class SpoolCourier
{
public:
    using Clock = std::chrono::steady_clock;
    // One line for the person, from the courier's thread.
    using Note = std::function<void(const QString &)>;

    SpoolCourier();
    ~SpoolCourier();
    SpoolCourier(const SpoolCourier &) = delete;
    SpoolCourier &operator=(const SpoolCourier &) = delete;

    void setNote(Note note);
    // Sends every record of the folder to the target (a pass more if one is under way).
    void send(const DatabaseTarget &target, const QString &folder);
    // Waits until no pass is under way, or the deadline, or interrupt(); true when it is idle.
    bool waitUntil(Clock::time_point deadline);
    bool idle() const;
    // Ends any wait at once (the program is asked to stop).
    void interrupt();

    // The state the courier's thread shares with it; it outlives a courier whose thread is held.
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};
