#include "core/ui/AccessibleNames.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace {

// What a view is called: its accessible name, else its object name.
QString nameOf(const QWidget *widget)
{
    return widget->accessibleName().isEmpty() ? widget->objectName() : widget->accessibleName();
}

template<class T>
T *ancestor(const QWidget *widget)
{
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto *found = qobject_cast<T *>(w))
            return found;
    return nullptr;
}

void nameScrollBar(QScrollBar *bar)
{
    const QAbstractScrollArea *area = ancestor<QAbstractScrollArea>(bar);
    const QString owner = area ? nameOf(area) : QString();
    const QString kind = bar->orientation() == Qt::Horizontal ? QStringLiteral("horizontal scroll bar")
                                                              : QStringLiteral("vertical scroll bar");
    bar->setAccessibleName(owner.isEmpty() ? kind : owner + QStringLiteral(", ") + kind);
}

// An editor sits on the viewport of the view whose cell it edits.
QAbstractItemView *editedView(const QWidget *widget)
{
    const QWidget *viewport = widget->parentWidget();
    if (!viewport)
        return nullptr;
    auto *view = qobject_cast<QAbstractItemView *>(viewport->parentWidget());
    return view && view->viewport() == viewport ? view : nullptr;
}

void nameEditor(QWidget *editor, const QAbstractItemView *view)
{
    QString column;
    if (const auto *table = qobject_cast<const QTableView *>(view); table && view->currentIndex().isValid())
        column = view->model()->headerData(view->currentIndex().column(), Qt::Horizontal).toString();
    editor->setAccessibleName(nameOf(view) + (column.isEmpty() ? QStringLiteral(", editing") : QStringLiteral(", editing ") + column));
}

} // namespace

void AccessibleNames::nameIfUnnamed(QWidget *widget)
{
    if (!widget || !widget->accessibleName().isEmpty())
        return;
    if (auto *bar = qobject_cast<QScrollBar *>(widget)) {
        nameScrollBar(bar);
        return;
    }
    if (const QAbstractItemView *view = editedView(widget); view && widget->focusPolicy() != Qt::NoFocus)
        nameEditor(widget, view);
}
