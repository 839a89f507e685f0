#include "core/PinnedCalendar.h"

PinnedCalendar::PinnedCalendar(const QDateTime &moment)
    : m_moment(moment.toLocalTime())
{
}

QDateTime PinnedCalendar::now() const
{
    return m_moment;
}

void PinnedCalendar::set(const QDateTime &moment)
{
    m_moment = moment.toLocalTime();
}
