/*
 * Converts lengths, points, sizes and rectangles between twips and pixels, with a separate DPI for
 * each axis. The point, size and rectangle forms go through the single-axis conversions, which all
 * end in one rounding helper. No state is kept: the DPI is looked up again on each call.
 */
#include "core/ui/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

constexpr double kFallbackDpi = 96.0;

QScreen *screenOf(const QWidget *widget)
{
    if (widget && widget->screen())
        return widget->screen();
    // primaryScreen needs a QGuiApplication; under a plain QCoreApplication, or with no
    // application at all, the cast gives null and the fallback DPI applies.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                         : nullptr;
}

int scale(int value, double numerator, double denominator)
{
    // Rounds to the nearest whole number, so a round trip need not be exact: at 96 DPI 100 twips
    // give 6.67, thus 7 pixels, and 7 pixels give 105 twips.
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

} // namespace

double Twips::dpiX(const QWidget *widget)
{
    const QScreen *screen = screenOf(widget);
    return screen ? screen->logicalDotsPerInchX() : kFallbackDpi;
}

double Twips::dpiY(const QWidget *widget)
{
    const QScreen *screen = screenOf(widget);
    return screen ? screen->logicalDotsPerInchY() : kFallbackDpi;
}

int Twips::toPixelsX(int twips, const QWidget *widget)
{
    return scale(twips, dpiX(widget), kPerInch);
}

int Twips::toPixelsY(int twips, const QWidget *widget)
{
    return scale(twips, dpiY(widget), kPerInch);
}

int Twips::fromPixelsX(int pixels, const QWidget *widget)
{
    return scale(pixels, kPerInch, dpiX(widget));
}

int Twips::fromPixelsY(int pixels, const QWidget *widget)
{
    return scale(pixels, kPerInch, dpiY(widget));
}

QPoint Twips::toPixels(QPoint twips, const QWidget *widget)
{
    return {toPixelsX(twips.x(), widget), toPixelsY(twips.y(), widget)};
}

QSize Twips::toPixels(QSize twips, const QWidget *widget)
{
    return {toPixelsX(twips.width(), widget), toPixelsY(twips.height(), widget)};
}

QRect Twips::toPixels(const QRect &twips, const QWidget *widget)
{
    return {toPixels(twips.topLeft(), widget), toPixels(twips.size(), widget)};
}
