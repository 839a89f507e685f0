#include "report/ui/QtPrinter.h"

#include "core/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr double kTwipsPerInch = 1440.0;
// A complete PDF ends with its end-of-file marker, within the last few bytes.
constexpr qint64 kTailBytes = 64;

// True when the file on disk holds the whole document: its end marker arrived, and it is on the disk.
bool isCompletePdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(std::max<qint64>(0, file.size() - kTailBytes)))
        return false;
    if (!file.read(kTailBytes).contains("%%EOF"))
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return synced;
}

} // namespace

QtPrinter::QtPrinter(std::unique_ptr<QPrinter> printer)
    : m_printer(std::move(printer))
    , m_copies(std::max(1, m_printer->copyCount()))
{
    m_printer->setCopyCount(1);
    // Positions are measured from the corner of the paper, not from the printable area.
    m_printer->setFullPage(true);
    m_target = m_printer->outputFileName();
}

QtPrinter::~QtPrinter()
{
    finish();
    if (!m_partial.isEmpty())
        QFile::remove(m_partial);
}

std::unique_ptr<QtPrinter> QtPrinter::forQueue(const QString &name, int copies)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPrinterName(name);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setCopyCount(copies);
    return std::make_unique<QtPrinter>(std::move(printer));
}

std::unique_ptr<QtPrinter> QtPrinter::forPdfFile(const QString &path, int copies)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setCopyCount(copies);
    return std::make_unique<QtPrinter>(std::move(printer));
}

QString QtPrinter::DeviceName() const
{
    if (toFile())
        return QStringLiteral("pdf:") + m_target;
    return m_printer->printerName();
}

void QtPrinter::SetFont(const QString &name, double points)
{
    m_font = QFont(name);
    m_font.setPointSizeF(points);
    // A fixed-pitch face stays fixed-pitch when the named one is not installed.
    const QString lower = name.toLower();
    if (lower.contains(QLatin1String("courier")))
        m_font.setStyleHint(QFont::Monospace);
    if (m_painter.isActive())
        m_painter.setFont(m_font);
}

void QtPrinter::SetForeColor(uint32_t rgb)
{
    m_colour = QColor::fromRgb(static_cast<QRgb>(rgb));
    if (m_painter.isActive())
        m_painter.setPen(m_colour);
}

bool QtPrinter::toFile() const
{
    return !m_target.isEmpty();
}

bool QtPrinter::startFile()
{
    // Only a regular file is replaced: a FIFO would block the printer, a device take anything.
    if (!IsRegularOrMissing(m_target))
        return false;
    const QFileInfo target(m_target);
    QTemporaryFile partial(target.dir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX")));
    partial.setAutoRemove(false);
    if (!partial.open())
        return false;
    m_partial = partial.fileName();
    m_printer->setOutputFileName(m_partial);
    return true;
}

bool QtPrinter::placeFile()
{
    const bool placed = isCompletePdf(m_partial)
        && std::rename(QFile::encodeName(m_partial).constData(), QFile::encodeName(m_target).constData()) == 0;
    if (!placed)
        QFile::remove(m_partial);
    m_partial.clear();
    return placed;
}

bool QtPrinter::pageWanted() const
{
    // The range chosen in the print dialog, counted in each document (every copy is one).
    const QPageRanges ranges = m_printer->pageRanges();
    return m_printer->printRange() != QPrinter::PageRange || ranges.isEmpty() || ranges.contains(m_page);
}

bool QtPrinter::startPage()
{
    if (m_pageStarted)
        return true;
    if (!m_painter.isActive()) {
        if (toFile() && m_partial.isEmpty() && !startFile())
            return false;
        if (!m_painter.begin(m_printer.get()))
            return false;
        m_painter.setFont(m_font);
        m_painter.setPen(m_colour);
    } else if (!m_printer->newPage()) {
        return false;
    }
    m_pageStarted = true;
    return true;
}

double QtPrinter::pixels(double twips) const
{
    return twips * m_printer->resolution() / kTwipsPerInch;
}

bool QtPrinter::Print(const QString &text)
{
    const QFontMetricsF metrics(m_font, m_printer.get());
    if (pageWanted()) {
        if (!startPage())
            return false;
        const QPointF baseline(pixels(CurrentX), pixels(CurrentY) + metrics.ascent());
        m_painter.drawText(baseline, text);
    }
    CurrentX += metrics.horizontalAdvance(text) * kTwipsPerInch / m_printer->resolution();
    m_failed = m_failed || m_printer->printerState() == QPrinter::Error;
    return !m_failed;
}

bool QtPrinter::FillBox(double width, double height, uint32_t rgb)
{
    if (pageWanted()) {
        if (!startPage())
            return false;
        m_painter.fillRect(QRectF(pixels(CurrentX), pixels(CurrentY), pixels(width), pixels(height)),
                           QColor::fromRgb(static_cast<QRgb>(rgb)));
    }
    m_failed = m_failed || m_printer->printerState() == QPrinter::Error;
    return !m_failed;
}

bool QtPrinter::NewPage()
{
    // A page in the range is printed even when nothing was printed on it.
    if (pageWanted() && !startPage())
        return false;
    ++m_page;
    m_pageStarted = false;
    CurrentX = 0.0;
    CurrentY = 0.0;
    return m_printer->printerState() != QPrinter::Error;
}

bool QtPrinter::EndDoc()
{
    CurrentX = 0.0;
    CurrentY = 0.0;
    m_page = 1;
    m_pageStarted = false;
    // A file holds one document: the next one follows in it, from a new page.
    if (!m_painter.isActive() || toFile())
        return m_printer->printerState() != QPrinter::Error;
    return finish();
}

bool QtPrinter::Close()
{
    return finish() && !m_failed;
}

bool QtPrinter::finish()
{
    if (!m_painter.isActive())
        return true;
    const bool ended = m_painter.end() && m_printer->printerState() != QPrinter::Error;
    if (!toFile())
        return ended;
    m_failed = !(ended && !m_failed && placeFile());
    return !m_failed;
}
