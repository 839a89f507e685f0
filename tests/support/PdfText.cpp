/*
 * Reads words, positions and fonts out of a PDF by running poppler's command-line tools and
 * parsing their output. read fills the word list once; lineAt and find then only search it.
 */
#include "support/PdfText.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// A point is 1/72 inch and an inch 25.4 mm, so 72 points come out as 25.4 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

// A program that does not start, takes over 30 seconds or returns a nonzero code gives an empty
// string, which read turns into 0 pages.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString unescape(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // The ampersand comes last: "&amp;lt;" must become "&lt;", and replacing it first would turn
    // that into "<".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

} // namespace

PdfText PdfText::read(const QString &path)
{
    PdfText result;
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // Matches either a page's opening tag or a whole word with its four coordinates, in the order
    // they stand in the output.
    static const QRegularExpression tag(
        QStringLiteral(R"re(<page [^>]*>|<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re"));
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++result.pages;
            continue;
        }
        PdfWord word;
        // The page tag precedes its words and has already been counted, so the first page's words
        // get 1.
        word.page = result.pages;
        word.xMin = m.captured(1).toDouble() * kMmPerPoint;
        word.yMin = m.captured(2).toDouble() * kMmPerPoint;
        word.xMax = m.captured(3).toDouble() * kMmPerPoint;
        word.yMax = m.captured(4).toDouble() * kMmPerPoint;
        word.text = unescape(m.captured(5));
        result.words.append(word);
    }
    return result;
}

QString PdfText::lineAt(int page, double y, double tolerance) const
{
    // Left to right: pdftotext reads a table with notes beneath its rows in columns, not in lines.
    QList<const PdfWord *> line;
    for (const PdfWord &word : words)
        if (word.page == page && qAbs(word.yMin - y) <= tolerance)
            line.append(&word);
    std::stable_sort(line.begin(), line.end(), [](const PdfWord *a, const PdfWord *b) { return a->xMin < b->xMin; });
    QStringList parts;
    for (const PdfWord *word : line)
        parts.append(word->text);
    return parts.join(QLatin1Char(' '));
}

const PdfWord *PdfText::find(const QString &text, int page) const
{
    // Page 0 searches all pages. The pointer leads into words, so it holds only while that list is
    // unchanged and alive.
    for (const PdfWord &word : words)
        if (word.text == text && (page == 0 || word.page == page))
            return &word;
    return nullptr;
}

QString PdfFontNames(const QString &path)
{
    return run(QStringLiteral("pdffonts"), {path});
}
