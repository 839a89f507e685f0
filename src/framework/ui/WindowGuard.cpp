#include "framework/ui/WindowGuard.h"

#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>


namespace {

// The smallest title-bar font we allow for: window managers draw titles at 8 to 11 points, in bold.
constexpr double kTitlePoints = 9.0;
// The window icon and the minimise, maximise and close buttons: square, the bar's height each.
constexpr int kTitleBarSquares = 4;
// Padding of the title bar around the label and between its parts, in font heights.
constexpr int kTitleBarPadding = 1;

// Frame of a window not yet mapped: a border and a title bar of the usual size.
constexpr int kGuessedBorder = 4;
constexpr int kGuessedTitle = 28;

bool hasTitleBar(const QWidget *window)
{
    const Qt::WindowFlags flags = window->windowFlags();
    return !flags.testFlag(Qt::FramelessWindowHint) && window->windowType() != Qt::ToolTip
           && window->windowType() != Qt::Popup && window->windowType() != Qt::SplashScreen;
}

QFont titleFont(const QWidget *window)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    if (font.pointSizeF() < kTitlePoints && window)
        font = window->font();
    if (font.pointSizeF() < kTitlePoints)
        font.setPointSizeF(kTitlePoints);
    font.setBold(true);
    return font;
}

} // namespace

WindowGuard::WindowGuard(QObject *parent)
    : QObject(parent)
{
}

QRect WindowGuard::availableArea(const QWidget *window)
{
    const QScreen *screen = nullptr;
    if (window) {
        const QWidget *shown = window->isVisible() ? window : window->parentWidget();
        if (shown)
            screen = QGuiApplication::screenAt(shown->frameGeometry().center());
        if (!screen)
            screen = window->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
}

void WindowGuard::keepOnScreen(QWidget *window)
{
    const QRect area = availableArea(window);
    QRect frame = window->frameGeometry();
    if (frame == window->geometry() && hasTitleBar(window))
        frame.adjust(-kGuessedBorder, -kGuessedTitle, kGuessedBorder, kGuessedBorder);
    QPoint shift;
    if (frame.right() > area.right())
        shift.rx() = area.right() - frame.right();
    if (frame.bottom() > area.bottom())
        shift.ry() = area.bottom() - frame.bottom();
    if (frame.left() + shift.x() < area.left())
        shift.rx() = area.left() - frame.left();
    if (frame.top() + shift.y() < area.top())
        shift.ry() = area.top() - frame.top();
    if (!shift.isNull())
        window->move(window->pos() + shift);
}

void WindowGuard::showFocusFrames(QWidget *window)
{
    window->setAttribute(Qt::WA_KeyboardFocusChange);
}

int WindowGuard::titleBarWidth(const QString &title, const QWidget *window)
{
    const QFontMetrics metrics(titleFont(window));
    const int bar = metrics.height() + kTitleBarPadding * metrics.height() / 2;
    return metrics.horizontalAdvance(title) + kTitleBarSquares * bar + 2 * kTitleBarPadding * metrics.height();
}

bool WindowGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget->windowType() != Qt::Popup && widget->windowType() != Qt::ToolTip) {
            showFocusFrames(widget);
            keepOnScreen(widget);
        }
    }
    return QObject::eventFilter(watched, event);
}
