#include "about/ui/EmailLabel.h"

#include <QKeyEvent>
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
    // A link the keyboard reaches and opens too.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(address);
    setAccessibleDescription(QStringLiteral("Write an e-mail to the author"));
}

void EmailLabel::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void EmailLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // The position is relative to the label, so dragging off it before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
