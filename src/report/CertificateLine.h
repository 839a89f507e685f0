#pragma once

#include <QList>
#include <QString>

#include <optional>

// One printed line of a certificate: texts at x positions (millimetres) in one font, and perhaps the bar
// of a row's share of the tolerance used.
struct CertificateLine
{
    struct Cell
    {
        double x;
        QString text;
    };
    QString font;
    double points = 10;
    double height = 5;   // millimetres down to the next line
    QList<Cell> cells;
    std::optional<double> barPercent;   // the share of tolerance used, drawn as a bar
    bool warning = false;               // above the share that is marked

    // Fonts Debian has (fonts-liberation): a proportional face for the text, a fixed-pitch one for tables.
    static QString sansFont() { return QStringLiteral("Liberation Sans"); }
    static QString monoFont() { return QStringLiteral("Liberation Mono"); }

    static CertificateLine of(const QString &font, double points, double height, QList<Cell> cells);
    // A text at the left margin in the proportional face.
    static CertificateLine sans(const QString &text, double points = 10, double height = 5.0);
    static CertificateLine gap(double height = 3.0);
    // A text fitted to a column of width characters, a cut marked with "~".
    static QString fitted(const QString &text, int width);
    // A text in lines of at most width characters, broken between words.
    static QStringList wrapped(const QString &text, qsizetype width);
};

// Lines kept on one page together.
using CertificateBlock = QList<CertificateLine>;
