#pragma once

#include <QString>

#include <cstdint>

// The printer object of one print command: the printer chosen in the print dialog, its number of
// copies, and a print position on the page. Positions are in twips from the page's top-left corner;
// printed text hangs from the position (its top at CurrentY).
class PrinterObject
{
public:
    virtual ~PrinterObject() = default;

    // The printer's name, or "pdf:" and the file when it writes a PDF file.
    virtual QString DeviceName() const = 0;
    // The number of copies chosen in the dialog; every copy is printed as a document of its own.
    virtual int Copies() const = 0;

    virtual void SetFont(const QString &name, double points) = 0;
    // 0xRRGGBB.
    virtual void SetForeColor(uint32_t rgb) = 0;
    // Prints the text at the print position without a line break: the position moves right by the
    // text's width. The first text after EndDoc starts a new document. False when the printer failed.
    virtual bool Print(const QString &text) = 0;
    // Fills a rectangle (width and height in twips) in 0xRRGGBB whose top-left corner is the print
    // position; the position stays. A printer that draws no shapes leaves it out.
    virtual bool FillBox(double width, double height, uint32_t rgb)
    {
        (void)width, (void)height, (void)rgb;
        return true;
    }
    virtual bool NewPage() = 0;
    // Ends the document: the job is sent.
    virtual bool EndDoc() = 0;
    // Ends the printer's work for this command: a file is complete and in its place. False when what
    // was printed could not be finished (a full disk), so nothing usable was written.
    virtual bool Close() { return true; }

    double CurrentX = 0.0;
    double CurrentY = 0.0;
};
