#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Window layout is kept in twips (1/1440 inch). This is the one place that turns twips into pixels
// and back: pixels = twips x logical DPI / 1440, with the DPI of the given widget's screen, or of the
// primary screen when no widget is given (96 DPI when there is no screen at all).
class Twips
{
public:
    static constexpr int kPerInch = 1440;

    static double dpiX(const QWidget *widget = nullptr);
    static double dpiY(const QWidget *widget = nullptr);

    static int toPixelsX(int twips, const QWidget *widget = nullptr);
    static int toPixelsY(int twips, const QWidget *widget = nullptr);
    static int fromPixelsX(int pixels, const QWidget *widget = nullptr);
    static int fromPixelsY(int pixels, const QWidget *widget = nullptr);

    static QPoint toPixels(QPoint twips, const QWidget *widget = nullptr);
    static QSize toPixels(QSize twips, const QWidget *widget = nullptr);
    static QRect toPixels(const QRect &twips, const QWidget *widget = nullptr);
};
