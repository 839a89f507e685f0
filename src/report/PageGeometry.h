#pragma once

#include <QString>

// The A4 pages the program prints, in millimetres. The printed report's lines run from the top down to
// its bottom and its footer sits below them; the certificate's blocks fill the page down to its bottom,
// so its footer sits lower.
struct PageGeometry
{
    static constexpr double kTwipsPerMm = 56.7;

    double left;
    double top;
    double bottom;
    double footerX;
    double footerY;

    // "Page n of m", at (footerX, footerY) on every page.
    static QString footer(int page, int pages)
    {
        return QStringLiteral("Page %1 of %2").arg(page).arg(pages);
    }
};

// The two pages:                             left  top   bottom  footer x  footer y
inline constexpr PageGeometry kReportPage{     20.0, 20.0, 260.0,  90.0,     265.0};
inline constexpr PageGeometry kCertificatePage{20.0, 20.0, 268.0,  90.0,     276.0};
