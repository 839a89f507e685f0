#pragma once

#include "core/Calendar.h"

// The system's calendar.
class RealCalendar : public Calendar
{
public:
    QDateTime now() const override;
};
