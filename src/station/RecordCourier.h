#pragma once

#include <QString>

#include <chrono>
#include <functional>

struct DatabaseTarget;

// Carries the spool's records to the results database beside the run. The station holds one so that the
// program's end and a stop signal can ask whether a delivery is under way; the results layer makes it.
class RecordCourier
{
public:
    using Clock = std::chrono::steady_clock;
    // One line for the person, from the courier's thread.
    using Note = std::function<void(const QString &)>;

    virtual ~RecordCourier() = default;

    virtual void setNote(Note note) = 0;
    // Sends every record of the folder to the target (a pass more if one is under way).
    virtual void send(const DatabaseTarget &target, const QString &folder) = 0;
    // Waits until no pass is under way, or the deadline, or interrupt(); true when it is idle.
    virtual bool waitUntil(Clock::time_point deadline) = 0;
    virtual bool idle() const = 0;
    // Ends any wait at once (the program is asked to stop).
    virtual void interrupt() = 0;
};
