#include "report/ui/QtPrinter.h"

#include <QFontMetricsF>
#include <QPageSize>

#include <algorithm>

namespace {

constexpr double kTwipsPerInch = 1440.0;

} // namespace

QtPrinter::QtPrinter(std::unique_ptr<QPrinter> printer)
    : m_printer(std::move(printer))
    , m_copies(std::max(1, m_printer->copyCount()))
{
    m_printer->setCopyCount(1);
    // Positions are measured from the corner of the paper, not from the printable area.
    m_printer->setFullPage(true);
}

QtPrinter::~QtPrinter()
{
    finish();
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
        return QStringLiteral("pdf:") + m_printer->outputFileName();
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
    return !m_printer->outputFileName().isEmpty();
}

bool QtPrinter::beginDocument()
{
    if (m_painter.isActive()) {
        if (!m_documentEnded)
            return true;
        m_documentEnded = false;
        return m_printer->newPage();
    }
    if (!m_painter.begin(m_printer.get()))
        return false;
    m_painter.setFont(m_font);
    m_painter.setPen(m_colour);
    return true;
}

double QtPrinter::pixels(double twips) const
{
    return twips * m_printer->resolution() / kTwipsPerInch;
}

bool QtPrinter::Print(const QString &text)
{
    if (!beginDocument())
        return false;
    const QFontMetricsF metrics(m_painter.font(), m_printer.get());
    const QPointF baseline(pixels(CurrentX), pixels(CurrentY) + metrics.ascent());
    m_painter.drawText(baseline, text);
    CurrentX += metrics.horizontalAdvance(text) * kTwipsPerInch / m_printer->resolution();
    return m_printer->printerState() != QPrinter::Error;
}

bool QtPrinter::FillBox(double width, double height, uint32_t rgb)
{
    if (!beginDocument())
        return false;
    m_painter.fillRect(QRectF(pixels(CurrentX), pixels(CurrentY), pixels(width), pixels(height)),
                       QColor::fromRgb(static_cast<QRgb>(rgb)));
    return m_printer->printerState() != QPrinter::Error;
}

bool QtPrinter::NewPage()
{
    if (!beginDocument())
        return false;
    CurrentX = 0.0;
    CurrentY = 0.0;
    return m_printer->newPage();
}

bool QtPrinter::EndDoc()
{
    CurrentX = 0.0;
    CurrentY = 0.0;
    if (!m_painter.isActive() || m_documentEnded)
        return true;
    if (toFile()) {
        m_documentEnded = true;
        return m_printer->printerState() != QPrinter::Error;
    }
    return finish();
}

bool QtPrinter::finish()
{
    if (!m_painter.isActive())
        return true;
    m_documentEnded = false;
    return m_painter.end() && m_printer->printerState() != QPrinter::Error;
}
