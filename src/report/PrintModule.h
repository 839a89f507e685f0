#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class PrinterObject;
class Station;
struct PageGeometry;

// The printed report: the result display on numbered pages, and the helpers that place text on a
// page in millimetres (the error-log viewer prints with them too).

// Menu "&Print": the print dialog, then one document per copy.
void PrintStart(Station &station);
// The print dialog, then document printed once per copy and the printer's work ended; a cancelled
// dialog or a document that did not go out fails the command. True when every copy went out.
bool PrintCopies(Station &station, const std::function<bool(PrinterObject &)> &document);
// Ends the printer's work of a command (printed: whether every document went out): a document that
// could not be finished (a full disk) is said in a message and fails the command. False then.
bool EndPrinter(Station &station, PrinterObject &printer, bool printed);
// Prints the display once as one document; false when the printer failed.
bool PrintDocument(Station &station, PrinterObject &printer);
// Places the print position (x, y in millimetres: a positive value absolutely, a negative one moved
// right or down by its size, 0 unchanged) and prints text there in a colour of the 16-colour palette
// (a code outside 0..15 is black). False when the printer failed.
bool PrintAt(PrinterObject &printer, const QString &text, double x, double y, int colour);
// "Page n of m" at the page's footer. False when the printer failed.
bool PrintFooter(PrinterObject &printer, const PageGeometry &page, int number, int pages);
// x absolutely at |x|, y moved down by |y| (millimetres).
void PrintMove(PrinterObject &printer, double x, double y);

// The display's line count: one more than its line feeds, less one when it ends with one.
int DisplayLineCount(const QString &text);
// The 0xRRGGBB of a palette code; a code outside 0..15 is black.
uint32_t PaletteColour(int code);
