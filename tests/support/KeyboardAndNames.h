#pragma once

// What a screen reader and the keyboard meet in a window, read in the process through Qt's own
// accessibility interfaces (the same ones the AT-SPI bridge serves).
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace KeyboardAndNames {

// The interactive controls of window (buttons, boxes, text fields, lists, tables) shown and without an
// accessible name, each as its role and object name.
QStringList unnamedControls(QWidget *window);

// The controls Tab and Shift+Tab move the focus to, from the focused one until it comes round again;
// bounded.
QList<QWidget *> tabCycle(QWidget *window);

// The shown, enabled controls of window that take the focus by Tab which Tab never reaches, each as its
// class and accessible name.
QStringList unreachedByTab(QWidget *window);

// The accessible name of widget, as a screen reader reads it.
QString accessibleName(QWidget *widget);

} // namespace KeyboardAndNames
