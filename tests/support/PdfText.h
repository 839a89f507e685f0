#pragma once

#include <QList>
#include <QString>

// What poppler's tools read from a PDF file: the words with their boxes (pdftotext -bbox), the
// page count and the fonts.
struct PdfWord
{
    int page = 0;        // 1-based
    QString text;
    double xMin = 0.0;   // millimetres from the page's top-left corner
    double yMin = 0.0;
    double xMax = 0.0;
    double yMax = 0.0;
};

struct PdfText
{
    int pages = 0;
    QList<PdfWord> words;

    // Reads the file; pages stays 0 when it cannot be read.
    static PdfText read(const QString &path);
    // The words of one page whose top lies within tolerance of y, joined by single spaces.
    QString lineAt(int page, double y, double tolerance = 1.0) const;
    // The first word with this text, or nullptr.
    const PdfWord *find(const QString &text, int page = 0) const;
};

// The names of the fonts embedded in the file (pdffonts).
QString PdfFontNames(const QString &path);
