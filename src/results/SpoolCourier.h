#pragma once

#include "station/DatabaseTarget.h"
#include "station/RecordCourier.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// Sends the spool to the results database on a thread of its own, so a database that is slow or stalled
// never holds the window, a run or the program's end beyond the bound its caller chooses. A call to send
// while a pass is under way asks for one more pass; the thread ends when nothing more is asked. A thread
// held by a stalled server is left behind: the program then ends without waiting for it.
class SpoolCourier : public RecordCourier
{
public:
    SpoolCourier();
    ~SpoolCourier() override;
    SpoolCourier(const SpoolCourier &) = delete;
    SpoolCourier &operator=(const SpoolCourier &) = delete;

    void setNote(Note note) override;
    void send(const DatabaseTarget &target, const QString &folder) override;
    bool waitUntil(Clock::time_point deadline) override;
    bool idle() const override;
    void interrupt() override;

    // The state the courier's thread shares with it; it outlives a courier whose thread is held.
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};
