#include "results/CallBound.h"

#include <sys/socket.h>

CallBound::~CallBound()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CallBound::arm(int socket, Clock::time_point deadline)
{
    {
        std::lock_guard lock(m_mutex);
        m_socket = socket;
        m_deadline = deadline;
        m_armed = socket >= 0;
        m_cut = false;
        // The watching thread is made at the first call that needs it: a store that never reaches a
        // server has none.
        if (m_armed && !m_thread.joinable())
            m_thread = std::thread(&CallBound::watch, this);
    }
    m_changed.notify_all();
}

bool CallBound::disarm()
{
    std::lock_guard lock(m_mutex);
    m_armed = false;
    return m_cut;
}

void CallBound::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_ending) {
        if (!m_armed) {
            m_changed.wait(lock);
            continue;
        }
        if (m_changed.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed && Clock::now() >= m_deadline) {
            // Shut down, not closed: the descriptor stays the connection's until its owner closes it.
            ::shutdown(m_socket, SHUT_RDWR);
            m_cut = true;
            m_armed = false;
        }
    }
}
