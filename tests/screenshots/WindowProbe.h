#pragma once

// What the window cases of the screenshot test see of a window on the X server: where the window
// manager framed it, what it drew in the title bar, and the screen's pixels.
#include <QImage>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

#ifndef OSVANTI_ARTEFACTS_DIR
#define OSVANTI_ARTEFACTS_DIR "artefacts"
#endif

// Set for the window cases, which run only on the test's own display.
inline constexpr char kChildVariable[] = "OSVANTI_SCREENSHOT_CHILD";
// Set for the window cases: the suffix of their screenshots' names for the scale they run at.
inline constexpr char kSuffixVariable[] = "OSVANTI_SCREENSHOT_SUFFIX";

// Where the screenshots go (made when missing).
QString artefactsDir();

// Runs a program to its end (bounded) and returns its standard output.
QString runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);
// Polls the condition until it holds or the time is up; its last answer.
bool waitUntil(const std::function<bool()> &condition, int milliseconds);
// Lets the program's events run for that long.
void settle(int milliseconds);

// Where the window's own area is on the screen, as the X server reports it, in device pixels.
QRect clientOnScreen(const QWidget *window);
// The window manager's frame around the window, in the program's coordinates; none while the window
// manager has not framed it.
std::optional<QRect> frameOf(const QWidget *window);
// Shows the window and waits until the window manager has framed it.
bool showFramed(QWidget *window);
// The screen's pixels of a rectangle in the program's coordinates, in device pixels.
QImage grab(const QRect &area);
// The title drawn in the window's title bar is the whole title, as drawn where there is room to spare.
void expectWholeTitle(QWidget *window, const QString &name);
// The window manager's frame of the window lies on the screen's working area.
bool onScreen(const QWidget *window, const QRect &area);
// Saves the framed window as name + the scale's suffix + ".png" among the artefacts.
void saveShot(const QWidget *window, const QString &name);
// The window's frame is centred over the other window's within a few pixels.
void expectCentredOver(const QWidget *window, const QWidget *over, const QString &name);
