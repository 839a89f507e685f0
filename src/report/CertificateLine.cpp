/*
 * Builds certificate lines from texts, a font and sizes, and cuts or wraps texts to a width
 * counted in characters.
 */
#include "report/CertificateLine.h"

#include "report/PageGeometry.h"

#include <QStringList>

CertificateLine CertificateLine::of(const QString &font, double points, double height, QList<Cell> cells)
{
    CertificateLine line;
    line.font = font;
    line.points = points;
    line.height = height;
    line.cells = std::move(cells);
    return line;
}

CertificateLine CertificateLine::sans(const QString &text, double points, double height)
{
    return of(sansFont(), points, height, {{kCertificatePage.left, text}});
}

CertificateLine CertificateLine::gap(double height)
{
    return of(sansFont(), 10, height, {});
}

QString CertificateLine::fitted(const QString &text, int width)
{
    return text.size() <= width ? text : text.left(width - 1) + QLatin1Char('~');
}

// Filling is greedy: at width 10, "one two three" gives "one two" (3 + 3 + 1 = 7) and then "three"
// (7 + 5 + 1 = 13). Repeated spaces collapse, and a blank text gives no lines.
QStringList CertificateLine::wrapped(const QString &text, qsizetype width)
{
    QStringList lines;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (lines.isEmpty() || lines.last().size() + word.size() + 1 > width)
            lines.append(word);
        else
            lines.last() += QLatin1Char(' ') + word;
    }
    return lines;
}
