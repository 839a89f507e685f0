/*
 * Gives pending events a turn, once or for a set time, and also works without an application
 * object.
 */
#include "core/DoEvents.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

void DoEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitForEvents(double seconds)
{
    if (seconds <= 0)
        return;
    // Rounds up to whole milliseconds: 0.0001 s waits 1 ms, not 0.
    const int ms = static_cast<int>(seconds * 1000.0 + 0.999);
    // Without an application there are no events to run, so the thread sleeps.
    if (!QCoreApplication::instance()) {
        QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec(QEventLoop::AllEvents);
}
