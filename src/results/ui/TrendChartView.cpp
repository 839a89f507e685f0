/*
 * Draws one row's readings over the runs against its limits, and puts the same content into words
 * for a screen reader. Each new trend first removes the old series and axes, then picks one prefix
 * for all values and builds series and axes scaled by its factor. Series, value range and axis
 * title must use that same prefix, or the picture would not fit its labels. The spoken summary
 * starts from the unscaled values and lets the row format them.
 */
#include "results/ui/TrendChartView.h"

#include "core/Format.h"

#include <QAreaSeries>
#include <QChart>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QScatterSeries>
#include <QSet>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The readings the description names one by one; older ones are counted only.
constexpr qsizetype kReadingsSaid = 10;
constexpr qint64 kDay = 86400000;

// The time axis counts in milliseconds since the epoch, so the series must use the same scale.
qreal timeOf(const TrendPoint &p)
{
    return static_cast<qreal>(p.start.toMSecsSinceEpoch());
}

// The prefix of the largest value drawn, where the row has a unit to carry it (a count has none).
EngPrefix prefixFor(const RecordMeasurement &row, const QList<TrendPoint> &points)
{
    if (row.unit.trimmed().isEmpty() || row.kind == LimitKind::Count)
        return {};
    // Limits count as well as readings, and by magnitude: with a reading of 0.004 and a high limit
    // of 0.005, the 0.005 decides. Infinities and NaN are passed over, as one of them would settle
    // the prefix for all.
    double largest = 0;
    for (const TrendPoint &p : points)
        for (const std::optional<double> &v : {p.measured, p.low, p.high})
            if (v && std::isfinite(*v))
                largest = std::max(largest, std::fabs(*v));
    return EngPrefixOf(largest);
}

// A run without this limit adds no point, so the line passes straight from the run before it to
// the run after. The caller owns the series.
QLineSeries *limitSeries(const QList<TrendPoint> &points, bool high, double factor)
{
    auto *series = new QLineSeries;
    for (const TrendPoint &p : points)
        if (const std::optional<double> limit = high ? p.high : p.low)
            series->append(timeOf(p), *limit * factor);
    return series;
}

// The limits as a band (the area between them is the tolerance), or the one limit there is as a line.
QList<QAbstractSeries *> limits(const QList<TrendPoint> &points, double factor)
{
    QLineSeries *high = limitSeries(points, true, factor);
    QLineSeries *low = limitSeries(points, false, factor);
    // A band needs points on both edges; it is drawn as soon as each limit occurs in at least one
    // run.
    if (!high->points().isEmpty() && !low->points().isEmpty()) {
        auto *band = new QAreaSeries(high, low);
        // The band does not own its edges; removing the band from the chart must take them too.
        high->setParent(band);
        low->setParent(band);
        band->setName(QStringLiteral("Limits"));
        band->setColor(QColor(200, 230, 200));
        band->setBorderColor(QColor(60, 140, 60));
        return {band};
    }
    QList<QAbstractSeries *> lines;
    for (QLineSeries *limit : {high, low}) {
        if (limit->points().isEmpty()) {
            // An empty series has no owner yet and goes into no chart, so it is deleted here.
            delete limit;
            continue;
        }
        limit->setName(QStringLiteral("Limit"));
        limit->setColor(QColor(60, 140, 60));
        lines.append(limit);
    }
    return lines;
}

// The line holds all readings, and a second series marks the chosen run on top of its point. The
// run is found by an equal start time; if it has no reading, nothing is marked.
QList<QAbstractSeries *> readings(const QList<TrendPoint> &points, const QDateTime &chosen, double factor)
{
    auto *measured = new QLineSeries;
    measured->setName(QStringLiteral("Measured"));
    measured->setPointsVisible(true);
    measured->setColor(QColor(30, 70, 160));
    auto *marked = new QScatterSeries;
    marked->setName(QStringLiteral("Chosen run"));
    marked->setColor(QColor(200, 60, 30));
    marked->setMarkerSize(12);
    for (const TrendPoint &p : points) {
        // A run without a reading leaves no gap: the line joins its neighbours.
        if (!p.measured)
            continue;
        measured->append(timeOf(p), *p.measured * factor);
        if (p.start == chosen)
            marked->append(timeOf(p), *p.measured * factor);
    }
    return {measured, marked};
}

// The value axis spans every reading and limit with a tenth to spare.
void setValueRange(QValueAxis *y, const QList<TrendPoint> &points, double factor)
{
    // Starting from the infinities lets the first finite value replace both ends. If none comes,
    // lowest stays infinite and the axis keeps its default range.
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (const TrendPoint &p : points)
        for (const std::optional<double> &v : {p.measured, p.low, p.high})
            if (v && std::isfinite(*v)) {
                lowest = std::min(lowest, *v * factor);
                highest = std::max(highest, *v * factor);
            }
    if (!std::isfinite(lowest))
        return;
    // From 2 to 4 the spare is 0.2 and the axis runs from 1.8 to 4.2. If all values equal 5, a
    // tenth of the value gives 4.5 to 5.5; if all are 0, the tiny floor keeps the range from being
    // empty.
    const double pad = highest > lowest ? (highest - lowest) * 0.1 : std::max(std::fabs(lowest) * 0.1, 1e-12);
    y->setRange(lowest - pad, highest + pad);
}

QDateTimeAxis *timeAxis(const QList<TrendPoint> &points)
{
    auto *x = new QDateTimeAxis;
    x->setFormat(TrendChartView::axisDateFormat(points));
    // Between two and six ticks: one run gives 2, four give 4, thirty give 6, so the date labels
    // keep some room.
    x->setTickCount(static_cast<int>(std::clamp<qsizetype>(points.size(), 2, 6)));
    x->setTitleText(QStringLiteral("Run"));
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = std::numeric_limits<qint64>::min();
    for (const TrendPoint &p : points) {
        first = std::min(first, p.start.toMSecsSinceEpoch());
        last = std::max(last, p.start.toMSecsSinceEpoch());
    }
    // Without points, first and last still hold their extreme start values, which are no dates to
    // set a range from.
    if (points.isEmpty())
        return x;
    // The first and last runs are the axis's ends, where ticks fall on them; a single run gets a day either side.
    const qint64 spare = first == last ? kDay : 0;
    x->setRange(QDateTime::fromMSecsSinceEpoch(first - spare), QDateTime::fromMSecsSinceEpoch(last + spare));
    return x;
}

QString when(const QDateTime &start)
{
    return start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

// The view takes ownership of the chart made here.
TrendChartView::TrendChartView(QWidget *parent)
    : QChartView(new QChart, parent)
{
    setRenderHint(QPainter::Antialiasing);
    // The chart is read by keyboard and screen reader as the tables are.
    setFocusPolicy(Qt::StrongFocus);
    // Nothing in it to click or tab to: Tab goes on to the next control.
    setInteractive(false);
    setAccessibleName(QStringLiteral("Trend of the chosen row"));
    clearTrend(QStringLiteral("No row chosen."));
}

// Removing the series deletes them, but removeAxis hands the axis back to the caller, hence the
// delete. Left in place, old axes would pile up beside the new ones with each trend.
void TrendChartView::removeEverything()
{
    QChart *c = chart();
    c->removeAllSeries();
    for (QAbstractAxis *axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
}

// The reason goes only into the accessible description; the chart itself is left blank, without a
// title.
void TrendChartView::clearTrend(const QString &why)
{
    removeEverything();
    chart()->setTitle(QString());
    setAccessibleDescription(why);
}

void TrendChartView::showTrend(const QString &title, const RecordMeasurement &row, const QList<TrendPoint> &points,
                               const QDateTime &chosen)
{
    removeEverything();
    QChart *c = chart();
    c->setTitle(title);
    const EngPrefix prefix = prefixFor(row, points);
    // From here to addSeries the new series, apart from a band's edges, have no owner; the chart
    // takes them over below.
    QList<QAbstractSeries *> series = limits(points, prefix.factor) + readings(points, chosen, prefix.factor);
    QDateTimeAxis *x = timeAxis(points);
    auto *y = new QValueAxis;
    y->setTitleText(prefix.prefix + row.unit.trimmed());
    y->setLabelFormat(QStringLiteral("%.4g"));
    setValueRange(y, points, prefix.factor);
    // The axes join the chart first, and each series before it is attached: attachAxis works only
    // when both belong to the same chart.
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries *s : series) {
        c->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
    setAccessibleDescription(summary(title, row, points, chosen));
}

// Days are compared in local time. One day with two runs is enough to give all labels the time as
// well.
QString TrendChartView::axisDateFormat(const QList<TrendPoint> &points)
{
    QSet<QDate> days;
    for (const TrendPoint &p : points) {
        const QDate day = p.start.toLocalTime().date();
        // Two runs of one day are told apart by their time.
        if (days.contains(day))
            return QStringLiteral("yyyy-MM-dd HH:mm");
        days.insert(day);
    }
    return QStringLiteral("yyyy-MM-dd");
}

QString TrendChartView::summary(const QString &title, const RecordMeasurement &row, const QList<TrendPoint> &points,
                                const QDateTime &chosen)
{
    QStringList said;
    QString limitsText;
    QString chosenText;
    for (const TrendPoint &p : points) {
        const QString reading = p.measured ? row.valueText(*p.measured) : QStringLiteral("no reading");
        said.append(when(p.start) + QStringLiteral(" ") + reading);
        // Each point with a limit overwrites the text, so the last such point in the list decides
        // what is said.
        if (p.low && p.high)
            limitsText = row.valueText(*p.low) + QStringLiteral(" to ") + row.valueText(*p.high);
        else if (p.low || p.high)
            limitsText = (p.low ? QStringLiteral("at least ") : QStringLiteral("at most ")) + row.valueText(p.low ? *p.low : *p.high);
        // Said in a sentence of its own, since the chosen run may be among the older ones that are
        // only counted.
        if (p.start == chosen)
            chosenText = QStringLiteral(" Chosen run: ") + when(p.start) + QStringLiteral(", ") + reading + QLatin1Char('.');
    }
    // Of 13 runs, 3 are counted and the last 10 named. The older ones are taken from the front, so
    // the points must come oldest first.
    const qsizetype older = std::max<qsizetype>(0, said.size() - kReadingsSaid);
    QString text = QStringLiteral("%1, %2 run(s): ").arg(title).arg(points.size());
    if (older > 0)
        text += QStringLiteral("%1 older, then ").arg(older);
    text += said.mid(older).join(QStringLiteral("; ")) + QLatin1Char('.');
    if (!limitsText.isEmpty())
        text += QStringLiteral(" Limits in the newest run: ") + limitsText + QLatin1Char('.');
    return text + chosenText;
}
