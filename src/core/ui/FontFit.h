#pragma once

#include <QRect>
#include <QSize>
#include <QSizeF>

#include <vector>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QWidget;

// A form laid out in twips whose controls must hold their texts in the font actually in use. Each control
// keeps its design place; when a text needs more room than its control has, the whole form grows along
// that axis, so the arrangement and proportions stay and nothing shrinks below the design.
class FontFit
{
public:
    explicit FontFit(QWidget *form);

    // A control at its design place; the room its text needs is measured with its own font.
    void addButton(QAbstractButton *button, const QRect &twips);
    void addLabel(QLabel *label, const QRect &twips);
    // A read-only text box that shows all its lines without scrolling.
    void addTextBox(QPlainTextEdit *box, const QRect &twips);

    // How much the form grows along each axis (1 when every text fits its design place).
    QSizeF scale() const;
    // Places every control and fixes the form's size: the design client size grown by scale().
    void apply(const QSize &clientTwips);

    // The room a button caption needs ("&" marks an access key and takes none).
    static QSize buttonNeeds(const QAbstractButton *button);

private:
    struct Control
    {
        QWidget *widget;
        QRect twips;
        QSize needs;   // pixels
    };

    QWidget *m_form;
    std::vector<Control> m_controls;
};
