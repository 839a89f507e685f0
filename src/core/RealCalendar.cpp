#include "core/RealCalendar.h"

QDateTime RealCalendar::now() const
{
    return QDateTime::currentDateTime();
}
