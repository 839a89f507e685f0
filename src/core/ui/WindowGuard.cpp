#include "core/ui/WindowGuard.h"

#include "core/ui/AccessibleNames.h"

#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>


namespace {

// The smallest title-bar font we allow for: window managers draw titles at 8 to 11 points, in bold.
constexpr double kTitlePoints = 9.0;
// The window icon and the minimise, maximise and close buttons: square, the bar's height each.
constexpr int kTitleBarSquares = 4;
// Padding of the title bar around the label and between its parts, in font heights.
constexpr int kTitleBarPadding = 1;

// Marks a menu bar greyed while the program took no input.
const char *const kPausedProperty = "osvantiPausedMenus";

// Marks a dialog centred by the guard while it is being shown.
const char *const kCentredProperty = "osvantiCentred";

// The widest border or title bar a window manager draws, in pixels.
constexpr int kMostFrame = 200;

// Frame of a window not yet mapped: a border and a title bar of the usual size.
constexpr int kGuessedBorder = 4;
constexpr int kGuessedTitle = 28;

const QWidget *shownOwner(const QWidget *window)
{
    const QWidget *parent = window->parentWidget();
    const QWidget *owner = parent ? parent->window() : nullptr;
    return owner && owner->isVisible() && !owner->isMinimized() ? owner : nullptr;
}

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
            screen = QGuiApplication::screenAt(frameRect(shown).center());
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
    QRect frame = frameRect(window);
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

QMargins WindowGuard::frameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    // Qt can keep a frame it measured before the window had its size (seen: a frame of 1 by 1 pixel
    // at the main window's corner, which centred a message box on that corner): a frame that does
    // not surround the window with a plausible border is taken as unknown.
    const auto plausible = [](int margin) { return margin >= 0 && margin <= kMostFrame; };
    if (plausible(margins.left()) && plausible(margins.top()) && plausible(margins.right())
        && plausible(margins.bottom()))
        return margins;
    return {};
}

QRect WindowGuard::frameRect(const QWidget *window)
{
    return window->geometry().marginsAdded(frameMargins(window));
}

void WindowGuard::centreOver(QWidget *window, const QWidget *over)
{
    // Before the window manager has framed the window its frame is unknown: the owner's stands in.
    const QMargins own = frameMargins(window);
    const QMargins margins = own.isNull() && over ? frameMargins(over) : own;
    const QRect target = over ? frameRect(over) : availableArea(window);
    const QSize frame = window->size().grownBy(margins);
    const QPoint corner(target.x() + (target.width() - frame.width()) / 2,
                        target.y() + (target.height() - frame.height()) / 2);
    // Qt places a window not yet made for the screen by its frame or by its own area, depending on
    // how it is made later: made now, it is placed by its own area and the frame Qt believes it has.
    if (!window->testAttribute(Qt::WA_WState_Created))
        window->winId();
    const QPoint client = corner + QPoint(margins.left(), margins.top());
    window->move(client - (window->geometry().topLeft() - window->pos()));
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

int WindowGuard::titleFitWidth(const QWidget *window)
{
    return std::min(titleBarWidth(window->windowTitle(), window), availableArea(window).width());
}

void WindowGuard::widenForTitle(QWidget *window)
{
    const int grow = titleFitWidth(window) - window->width();
    if (grow <= 0)
        return;
    const bool fixed = window->minimumWidth() == window->maximumWidth();
    if (fixed)
        window->setFixedWidth(window->width() + grow);
    else
        window->resize(window->width() + grow, window->height());
    // A window on the screen grows about its centre, and stays on the screen.
    if (window->isVisible()) {
        window->move(window->pos() - QPoint(grow / 2, 0));
        keepOnScreen(window);
    }
}

void WindowGuard::pauseMenus(bool paused)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (QMenuBar *bar : window->findChildren<QMenuBar *>()) {
            // Only a bar greyed here is made available again.
            if (paused && bar->isEnabled()) {
                bar->setEnabled(false);
                bar->setProperty(kPausedProperty, true);
            } else if (!paused && bar->property(kPausedProperty).toBool()) {
                bar->setEnabled(true);
                bar->setProperty(kPausedProperty, QVariant());
            }
        }
    }
}

bool WindowGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::Show)
        AccessibleNames::nameIfUnnamed(widget);
    if (!widget->isWindow() || widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        showFocusFrames(widget);
        // A dialog the program has not placed opens centred over its owner (or the screen), frame
        // over frame. Qt's own centring guesses the frame from other windows and, for a window not
        // yet framed, misses by about the title bar.
        if (qobject_cast<QDialog *>(widget) && !widget->testAttribute(Qt::WA_Moved)) {
            centreOver(widget, shownOwner(widget));
            widget->setProperty(kCentredProperty, true);
        }
        break;
    case QEvent::ShowToParent:
        // After the window has taken its place (a dialog centred over its owner, a form where it put
        // itself): that place is the one kept on the screen.
        keepOnScreen(widget);
        // Centred here, not placed by the program: the next showing centres it again.
        if (widget->property(kCentredProperty).toBool()) {
            widget->setAttribute(Qt::WA_Moved, false);
            widget->setProperty(kCentredProperty, QVariant());
        }
        break;
    case QEvent::WindowStateChange:
        if (widget->isModal() && widget->isMinimized())
            bringBack(widget);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowGuard::bringBack(QWidget *window)
{
    // A modal window waits for an answer: minimised, it would take the program out of sight with it
    // (the window manager minimises its owner too). From the event loop, once the change is through.
    const QPointer<QWidget> guarded(window);
    QTimer::singleShot(0, window, [guarded] {
        if (!guarded || !guarded->isMinimized())
            return;
        for (QWidget *owner = guarded->parentWidget(); owner; owner = owner->parentWidget())
            if (owner->isWindow() && owner->isMinimized())
                owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
        guarded->setWindowState(guarded->windowState() & ~Qt::WindowMinimized);
        guarded->show();
        guarded->raise();
        guarded->activateWindow();
    });
}
