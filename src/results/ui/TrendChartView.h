#pragma once

#include "results/ResultReader.h"
#include "station/RunRecord.h"

#include <QChartView>
#include <QDateTime>
#include <QList>
#include <QString>

class QWidget;

// One row's readings over a scope's runs against its limits (a band where it has both), the chosen run's
// reading marked. The values are drawn in the unit with the prefix of the largest of them, as the rows show
// them; the time axis shows the time of day where two runs share a day. What the chart shows is also its
// accessible description, for a person who cannot see it.
class TrendChartView : public QChartView
{
public:
    explicit TrendChartView(QWidget *parent = nullptr);

    // The row's readings (oldest first); chosen is the start of the run whose reading is marked.
    void showTrend(const QString &title, const RecordMeasurement &row, const QList<TrendPoint> &points,
                   const QDateTime &chosen);
    // Nothing drawn and no title; why says so to assistive technology.
    void clearTrend(const QString &why);

    // The date format of the time axis for these runs' starts.
    static QString axisDateFormat(const QList<TrendPoint> &points);
    // The chart in words: the row, its readings with their dates, its limits and the chosen run's reading.
    static QString summary(const QString &title, const RecordMeasurement &row, const QList<TrendPoint> &points,
                           const QDateTime &chosen);

private:
    void removeEverything();
};
