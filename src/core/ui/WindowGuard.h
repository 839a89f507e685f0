#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QString>

class QEvent;
class QWidget;

// What every top-level window of the program gets on its way to the window manager: it stays on the
// screen it opens on, the button that Enter or Escape presses shows its frame from the start, and a
// title bar can be measured before the window manager draws it.
//
// Installed on the application, it does the first two for every window when it is shown, including
// dialogs of the platform, and brings back a modal window that was minimised; the program's own forms
// also call the helpers themselves.
class WindowGuard : public QObject
{
    Q_OBJECT

public:
    explicit WindowGuard(QObject *parent = nullptr);

    // The working area of the screen the window opens on (its own, its parent's or the primary one).
    static QRect availableArea(const QWidget *window);
    // Moves the window so that its frame lies on that area (top left first when it is larger).
    static void keepOnScreen(QWidget *window);
    // Moves the window so that its frame is centred over the other window's frame (the working area
    // of its screen when there is none).
    static void centreOver(QWidget *window, const QWidget *over);
    // The window manager's frame around the window's own area, as far as it is known (none before).
    static QMargins frameMargins(const QWidget *window);
    // The window with that frame, on the screen.
    static QRect frameRect(const QWidget *window);
    // Focus frames are drawn from the first show, not only after a Tab press.
    static void showFocusFrames(QWidget *window);
    // The width in pixels a window needs for the window manager to show the title whole: the title
    // in a bold title-bar font, and room for the window icon and three title-bar buttons, which some
    // window managers draw whatever the window asks for.
    static int titleBarWidth(const QString &title, const QWidget *window);
    // That width for the window's own title, at most its screen's width.
    static int titleFitWidth(const QWidget *window);
    // Widens a window narrower than that, about its centre when it is on the screen.
    static void widenForTitle(QWidget *window);
    // Greys the menu bars of every window while the program takes no input (a long bus call), and
    // makes them available again after.
    static void pauseMenus(bool paused);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void bringBack(QWidget *window);
};
