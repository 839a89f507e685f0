#include "WindowProbe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <cmath>

namespace {

// How far a dialog's centre may lie from the main window's, in the program's pixels: rounding, and a
// frame a pixel wider or narrower than the main window's.
constexpr int kCentreTolerance = 3;

// The part of a title bar where the title's text is drawn: what differs from the same bar untitled.
std::optional<QImage> titleInk(QWidget *window, const QString &title, QImage *bar = nullptr)
{
    const std::optional<QRect> framed = frameOf(window);
    if (!framed) {
        ADD_FAILURE() << "not framed by the window manager";
        return std::nullopt;
    }
    const QRect frame = *framed;
    const int titleHeight =
        static_cast<int>(std::lround(clientOnScreen(window).top() / window->devicePixelRatio())) - frame.top();
    if (frame.width() <= 0 || titleHeight <= 2) {
        ADD_FAILURE() << "no title bar: frame " << frame.width() << " wide, title bar " << titleHeight << " high";
        return std::nullopt;
    }
    const QRect barRect(frame.x(), frame.y(), frame.width(), titleHeight);
    // The window manager redraws the bar when the title changes: wait until the bar shows the change
    // and stays the same.
    const auto settledBar = [&barRect](const QImage &before) {
        QImage last = grab(barRect);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000) {
            settle(150);
            const QImage now = grab(barRect);
            if (now == last && now != before)
                return now;
            last = now;
        }
        return last;
    };
    const QImage start = grab(barRect);
    window->setWindowTitle(QStringLiteral(" "));
    const QImage untitled = settledBar(start);
    window->setWindowTitle(title);
    const QImage titled = settledBar(untitled);
    if (bar)
        *bar = titled;
    int left = titled.width();
    int right = -1;
    int top = titled.height();
    int bottom = -1;
    for (int y = 0; y < titled.height(); ++y)
        for (int x = 0; x < titled.width(); ++x)
            if (titled.pixel(x, y) != untitled.pixel(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < left) {
        ADD_FAILURE() << "the title bar did not change with the title";
        return std::nullopt;
    }
    return titled.copy(QRect(QPoint(left, top), QPoint(right, bottom)));
}

// The title as the window manager draws it in a window far wider than it needs.
std::optional<QImage> referenceInk(const QString &title, Qt::WindowFlags flags)
{
    QDialog wide(nullptr, flags);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    wide.setFixedSize(area.width() * 3 / 4, 60);
    // At the top of the screen, clear of the dialogs centred over the main window.
    wide.move(area.topLeft());
    if (!showFramed(&wide)) {
        ADD_FAILURE() << "the reference window got no frame";
        return std::nullopt;
    }
    auto ink = titleInk(&wide, title);
    wide.hide();
    settle(300);
    return ink;
}

} // namespace

QString artefactsDir()
{
    const QString dir = QStringLiteral(OSVANTI_ARTEFACTS_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}

// Runs a program to its end (bounded) and returns its standard output.
QString runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(5000)) {
        tool.kill();
        tool.waitForFinished(1000);
        return {};
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

bool waitUntil(const std::function<bool()> &condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

// ---- The child side ----

void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// Where the window's own area is on the screen, as the X server reports it (xwininfo), in device pixels.
QRect clientOnScreen(const QWidget *window)
{
    const QString info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())},
                                 QProcessEnvironment::systemEnvironment());
    const auto field = [&info](const char *name) {
        const qsizetype at = info.indexOf(QLatin1String(name));
        return at < 0 ? -1 : info.mid(at + qsizetype(qstrlen(name))).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
    };
    return {field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"), field("Height:")};
}

// The window manager's frame around the window, in the program's coordinates: the window's area as the
// X server has it, grown by the frame extents the window manager sets on it (_NET_FRAME_EXTENTS). None
// while the window manager has not framed it.
std::optional<QRect> frameOf(const QWidget *window)
{
    const QString extents =
        runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_FRAME_EXTENTS")},
                QProcessEnvironment::systemEnvironment());
    const QStringList values = extents.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QRect client = clientOnScreen(window);
    if (values.size() != 4 || client.width() <= 0 || values[2].trimmed().toInt() <= 0)
        return std::nullopt;
    const double ratio = window->devicePixelRatio();
    const auto logical = [ratio](int device) { return static_cast<int>(std::lround(device / ratio)); };
    const int left = values[0].trimmed().toInt();
    const int right = values[1].trimmed().toInt();
    const int top = values[2].trimmed().toInt();
    const int bottom = values[3].trimmed().toInt();
    return QRect(logical(client.x() - left), logical(client.y() - top), logical(client.width() + left + right),
                 logical(client.height() + top + bottom));
}

// Shows the window and waits until the window manager has framed it; active when the manager agrees.
bool showFramed(QWidget *window)
{
    window->show();
    window->raise();
    settle(100);
    // As a pager asks it, so that the window manager does not refuse it as stolen focus.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window->winId())},
            QProcessEnvironment::systemEnvironment());
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000 && !frameOf(window))
        settle(100);
    settle(300);
    return frameOf(window).has_value();
}

// The screen's pixels of a rectangle in the program's coordinates, in device pixels.
QImage grab(const QRect &area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The title drawn in the window is the whole title, as drawn where there is room to spare.
void expectWholeTitle(QWidget *window, const QString &name)
{
    SCOPED_TRACE(name.toStdString());
    const QString title = window->windowTitle();
    ASSERT_TRUE(showFramed(window));
    QImage bar;
    const auto drawn = titleInk(window, title, &bar);
    bar.save(QStringLiteral("%1/%2-titlebar%3.png").arg(artefactsDir(), name, qEnvironmentVariable(kSuffixVariable)));
    if (!drawn) {
        grab(QGuiApplication::primaryScreen()->geometry())
            .save(QStringLiteral("%1/%2-failed%3.png").arg(artefactsDir(), name, qEnvironmentVariable(kSuffixVariable)));
        ADD_FAILURE() << "no title found in the frame at " << window->frameGeometry().x() << ","
                      << window->frameGeometry().y();
    }
    const auto whole = referenceInk(title, window->windowFlags());
    ASSERT_TRUE(drawn.has_value());
    ASSERT_TRUE(whole.has_value());
    // Drawn whole, the title takes the room it takes where there is plenty; cut, it is narrower.
    EXPECT_LE(std::abs(drawn->width() - whole->width()), 1) << title.toStdString();
    EXPECT_LE(std::abs(drawn->height() - whole->height()), 1) << title.toStdString();
    ASSERT_TRUE(showFramed(window));
}

// The window manager's frame of the window lies on the screen's working area.
bool onScreen(const QWidget *window, const QRect &area)
{
    const std::optional<QRect> frame = frameOf(window);
    return frame && area.contains(*frame);
}

void saveShot(const QWidget *window, const QString &name)
{
    const std::optional<QRect> frame = frameOf(window);
    ASSERT_TRUE(frame.has_value());
    const QImage shot = grab(*frame);
    EXPECT_TRUE(shot.save(QStringLiteral("%1/%2%3.png").arg(artefactsDir(), name, qEnvironmentVariable(kSuffixVariable))));
}


void expectCentredOver(const QWidget *window, const QWidget *main, const QString &name)
{
    const std::optional<QRect> frame = frameOf(window);
    const std::optional<QRect> over = frameOf(main);
    ASSERT_TRUE(frame && over) << name.toStdString();
    const QPoint offset = frame->center() - over->center();
    EXPECT_LE(std::abs(offset.x()), kCentreTolerance) << name.toStdString() << ": centre " << frame->center().x() << ","
                                                      << frame->center().y() << ", main window's " << over->center().x()
                                                      << "," << over->center().y();
    EXPECT_LE(std::abs(offset.y()), kCentreTolerance) << name.toStdString() << ": centre " << frame->center().x() << ","
                                                      << frame->center().y() << ", main window's " << over->center().x()
                                                      << "," << over->center().y();
}
