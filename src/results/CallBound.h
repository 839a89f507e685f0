#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Holds a database call to its bound on the client. The server's own time-out is no bound when the
// server itself stalls (a stopped process, a host gone mid-answer): a thread of this object's own waits
// for the call's deadline and, if the call still runs then, shuts the connection's socket down, so the
// call returns at once with an error and the server rolls back what it had begun.
class CallBound
{
public:
    using Clock = std::chrono::steady_clock;

    CallBound() = default;
    ~CallBound();
    CallBound(const CallBound &) = delete;
    CallBound &operator=(const CallBound &) = delete;

    // From now until disarm(), the socket is shut down once the deadline passes.
    void arm(int socket, Clock::time_point deadline);
    // The call has returned; true when it was cut at its deadline.
    bool disarm();

private:
    void watch();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
    int m_socket = -1;
    Clock::time_point m_deadline;
    bool m_armed = false;
    bool m_cut = false;
    bool m_ending = false;
};
