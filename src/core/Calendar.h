#pragma once

#include <QDate>
#include <QDateTime>

// The date and the time of day, beside the Clock's monotonic seconds: what a certificate, a log, a record
// and an overdue check are dated by. Everything reads "today" and "now" here, so a test can pin them.
class Calendar
{
public:
    virtual ~Calendar() = default;

    // The date and time now, in local time.
    virtual QDateTime now() const = 0;

    // The same moment in UTC, to whole milliseconds as the record's text form keeps it.
    QDateTime nowUtc() const { return QDateTime::fromMSecsSinceEpoch(now().toMSecsSinceEpoch(), Qt::UTC); }
    QDate today() const { return now().date(); }
};
