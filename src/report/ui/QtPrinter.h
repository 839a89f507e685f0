#pragma once

#include "station/PrinterObject.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>

#include <memory>

// The printer object on a Qt printer: a print system queue, or a PDF file. On a queue every document
// is a job of its own. A file holds one document at a time, so the documents of one command follow
// each other in the file, each starting on a new page. Where the print dialog chose a range of pages,
// only those pages of each document are printed. A file is written under a temporary name in its
// folder and takes its own name only once it is complete, so an earlier file is never left truncated.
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
    bool Close() override;

private:
    bool toFile() const;
    bool pageWanted() const;
    // Starts the paper page for the current page: the first of the job, or the next one.
    bool startPage();
    bool finish();
    bool startFile();
    bool placeFile();
    double pixels(double twips) const;

    std::unique_ptr<QPrinter> m_printer;
    QPainter m_painter;
    QFont m_font;
    QColor m_colour = Qt::black;
    int m_copies = 1;
    // The page of the current document that the print position is on (from 1), and whether a paper
    // page has been started for it.
    int m_page = 1;
    bool m_pageStarted = false;
    // The file asked for, and the temporary file the printer writes until it is complete.
    QString m_target;
    QString m_partial;
    bool m_failed = false;
};
