#pragma once

#include <QString>

class QLineEdit;

// A text field that shows its whole text at any dpi: at least its design width, and wider when its text
// (or the longest entry it usually gets) needs more in the font in use, up to what its screen holds. It
// follows the text as it is typed; a form that keeps a fixed size grows with it.
class TextFieldWidth
{
public:
    enum class Kind
    {
        Fixed,     // the field's own width (a field aligned in its cell)
        Minimum,   // the least width of a field that stretches with its form
    };

    // Sets the design width (pixels) and the usual longest entry, and keeps the width following the text.
    static void follow(QLineEdit *field, int designPixels, Kind kind, const QString &usual = QString());
    // A new design width for a field that follows its text (the serial field's, in ID mode).
    static void setDesignWidth(QLineEdit *field, int designPixels);
    // The width in pixels the field needs to show text whole, frame, margins and cursor counted.
    static int needs(const QLineEdit *field, const QString &text);

private:
    static void update(QLineEdit *field);
};
