/*
 * Draws its text blue and underlined with a hand cursor, and emits clicked() when the left button
 * is released over it.
 */
#include "about/ui/EmailLabel.h"

#include <QMouseEvent>

EmailLabel::EmailLabel(const QString &address, QWidget *parent)
    : QLabel(address, parent)
{
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    setPalette(blue);
}

void EmailLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // The position is relative to the label, so dragging off it before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
