#pragma once

#include "core/Calendar.h"

// A calendar that stays at the moment it is given (a test's "today"), until it is set to another.
class PinnedCalendar : public Calendar
{
public:
    explicit PinnedCalendar(const QDateTime &moment);
    QDateTime now() const override;
    void set(const QDateTime &moment);

private:
    QDateTime m_moment;
};
