/*
 * Checks a window for controls without an accessible name and for controls that Tab cannot reach.
 * Names come from a walk down the accessibility tree; reachability comes from sending real Tab and
 * Shift+Tab key events and noting where the focus lands. unreachedByTab builds on tabCycle and
 * compares its result with the widgets that ought to take the focus. The Tab walk moves the
 * application's focus and does not put it back.
 */
#include "support/KeyboardAndNames.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace KeyboardAndNames {

namespace {

// No window here is deeper or larger than this; a loop in a tree cannot hold a test.
constexpr int kMaxDepth = 30;
// Bounds both the key presses in one direction and the search for a first control in the focus
// chain.
constexpr int kMaxTabs = 300;

bool interactive(QAccessible::Role role)
{
    static constexpr QAccessible::Role kRoles[] = {
        QAccessible::Button,   QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::ComboBox,
        QAccessible::EditableText, QAccessible::List,  QAccessible::Table,       QAccessible::Tree,
        QAccessible::PageTab,  QAccessible::Slider,   QAccessible::SpinBox,     QAccessible::Link,
        QAccessible::Chart,    QAccessible::MenuItem,
    };
    return std::find(std::begin(kRoles), std::end(kRoles), role) != std::end(kRoles);
}

// Describes a node that has no accessible name: by its object name, else by its class name, else
// as having no object.
QString nameOf(const QAccessibleInterface *node)
{
    const QObject *object = node->object();
    const QString name = object && !object->objectName().isEmpty() ? object->objectName()
                         : object ? QString::fromLatin1(object->metaObject()->className())
                                  : QStringLiteral("(no object)");
    return QStringLiteral("role %1: %2").arg(int(node->role())).arg(name);
}

// An invisible node ends the search of its whole branch, while an unnamed one is recorded and its
// children are still searched.
void collectUnnamed(QAccessibleInterface *node, int depth, QStringList &found)
{
    if (!node || !node->isValid() || depth > kMaxDepth || node->state().invisible)
        return;
    if (interactive(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty())
        found.append(nameOf(node));
    for (int index = 0; index < node->childCount(); ++index)
        collectUnnamed(node->child(index), depth + 1, found);
}

void pressTab(bool forward)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return;
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier set.
    const int key = forward ? Qt::Key_Tab : Qt::Key_Backtab;
    const Qt::KeyboardModifiers modifiers = forward ? Qt::NoModifier : Qt::ShiftModifier;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(focused, &press);
    // The release goes to the widget that got the press, even though the focus may have moved on
    // by now.
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(focused, &release);
}

// The controls reached by pressing Tab (or Shift+Tab) from the focused one until the focus comes back to
// one it has been on.
void cycle(bool forward, QList<QWidget *> &reached)
{
    // seen belongs to this walk and detects its end; reached is shared by both directions, so a
    // control met twice is listed once.
    QList<QWidget *> seen;
    for (int tab = 0; tab < kMaxTabs; ++tab) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused || seen.contains(focused))
            break;
        seen.append(focused);
        if (!reached.contains(focused))
            reached.append(focused);
        pressTab(forward);
    }
}

// A widget with a focus proxy is left out because the focus goes to the proxy instead. Visibility
// is judged relative to the window, and widgets of other windows do not count.
bool takesTab(const QWidget *widget, const QWidget *window)
{
    return widget->isVisibleTo(window) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
        && !widget->focusProxy() && widget->window() == window;
}

} // namespace

QStringList unnamedControls(QWidget *window)
{
    QStringList found;
    collectUnnamed(QAccessible::queryAccessibleInterface(window), 0, found);
    return found;
}

QList<QWidget *> tabCycle(QWidget *window)
{
    QList<QWidget *> reached;
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != window) {
        // The first control of the window's focus chain, as the window gives it on opening.
        QWidget *first = window->nextInFocusChain();
        // The focus chain is a ring, so coming back to the window means that no control in it
        // takes Tab.
        for (int step = 0; first != window && step < kMaxTabs && !takesTab(first, window); ++step)
            first = first->nextInFocusChain();
        if (first != window)
            first->setFocus(Qt::TabFocusReason);
    }
    QWidget *start = QApplication::focusWidget();
    cycle(true, reached);
    // The forward walk may end elsewhere, so the backward one is started from the same control
    // again.
    if (start)
        start->setFocus(Qt::BacktabFocusReason);
    cycle(false, reached);
    return reached;
}

QStringList unreachedByTab(QWidget *window)
{
    // The ancestors of a reached control count as reached too: focus on an inner widget also
    // covers the composite widget around it. The climb stops below the window.
    QSet<const QWidget *> reached;
    for (const QWidget *widget : tabCycle(window))
        for (const QWidget *up = widget; up && up != window; up = up->parentWidget())
            reached.insert(up);
    QStringList missing;
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (!takesTab(widget, window) || reached.contains(widget))
            continue;
        missing.append(QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                        accessibleName(const_cast<QWidget *>(widget))));
    }
    return missing;
}

QString accessibleName(QWidget *widget)
{
    const QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->text(QAccessible::Name) : QString();
}

} // namespace KeyboardAndNames
