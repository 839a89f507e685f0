/*
 * Filters the application's events until the first Show of a window whose class is, or derives
 * from, the named one, then starts a single timer to close it; m_armed keeps later windows from
 * starting another.
 */
#include "core/ui/UnattendedClose.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

UnattendedClose::UnattendedClose(QByteArray className, int delayMs)
    : m_className(std::move(className))
    , m_delayMs(delayMs)
{
    QCoreApplication::instance()->installEventFilter(this);
}

UnattendedClose::~UnattendedClose()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool UnattendedClose::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_armed && event->type() == QEvent::Show && watched->isWidgetType()
        && watched->inherits(m_className.constData())) {
        auto *window = static_cast<QWidget *>(watched);
        if (window->isWindow()) {
            m_armed = true;
            // With the window as its context, the timer is dropped if the window is destroyed
            // first.
            QTimer::singleShot(m_delayMs, window, [guarded = QPointer<QWidget>(window)] {
                if (guarded)
                    guarded->close();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}
