#pragma once

#include "report/PrinterObject.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>

#include <memory>

// The printer object on a Qt printer: a print system queue, or a PDF file. On a queue every document
// is a job of its own. A file holds one document at a time, so the documents of one command follow
// each other in the file, each starting on a new page.
class QtPrinter : public PrinterObject
{
public:
    // The printer as the print dialog set it up; its copy count is taken over here and the printer
    // prints one copy per document.
    explicit QtPrinter(std::unique_ptr<QPrinter> printer);
    ~QtPrinter() override;
    QtPrinter(const QtPrinter &) = delete;
    QtPrinter &operator=(const QtPrinter &) = delete;

    // A printer for a queue by name, or for a PDF file, on A4.
    static std::unique_ptr<QtPrinter> forQueue(const QString &name, int copies = 1);
    static std::unique_ptr<QtPrinter> forPdfFile(const QString &path, int copies = 1);

    QString DeviceName() const override;
    int Copies() const override { return m_copies; }
    void SetFont(const QString &name, double points) override;
    void SetForeColor(uint32_t rgb) override;
    bool Print(const QString &text) override;
    bool FillBox(double width, double height, uint32_t rgb) override;
    bool NewPage() override;
    bool EndDoc() override;

private:
    bool toFile() const;
    bool beginDocument();
    bool finish();
    double pixels(double twips) const;

    std::unique_ptr<QPrinter> m_printer;
    QPainter m_painter;
    QFont m_font;
    QColor m_colour = Qt::black;
    int m_copies = 1;
    // A file's document ended; the next text starts the next one on a new page.
    bool m_documentEnded = false;
};
