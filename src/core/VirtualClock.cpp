#include "core/VirtualClock.h"

#include "core/DoEvents.h"

void VirtualClock::wait(double seconds)
{
    advance(seconds);
    DoEvents();
}

void VirtualClock::sleep(double seconds)
{
    advance(seconds);
}

void VirtualClock::schedule(double at, std::function<void()> action)
{
    m_actions.emplace(at, std::move(action));
}

void VirtualClock::advance(double seconds)
{
    const double end = m_now + (seconds > 0 ? seconds : 0.0);
    while (!m_actions.empty() && m_actions.begin()->first <= end) {
        auto node = m_actions.extract(m_actions.begin());
        if (node.key() > m_now)
            m_now = node.key();
        node.mapped()();
    }
    m_now = end;
}
