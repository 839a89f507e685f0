/*
 * Makes separator controls for a host and compares the identifiers hosts pass in.
 * DllGetClassObject hands out the shared factory; its CreateInstance builds the widget, and its
 * LockServer feeds the counts that DllCanUnloadNow reads.
 */
#include "strivel/ClassObject.h"

#include "strivel/LineSeparator.h"
#include "strivel/ServerLocks.h"

#include <QApplication>
#include <QByteArray>

namespace {

QByteArray bareIdentifier(const char *id)
{
    QByteArray text(id ? id : "");
    text = text.trimmed().toUpper();
    if (text.startsWith('{') && text.endsWith('}'))
        text = text.mid(1, text.size() - 2);
    return text;
}

} // namespace

bool SameIdentifier(const char *a, const char *b)
{
    const QByteArray left = bareIdentifier(a);
    // Null or blank text is unequal even to itself, so a missing identifier is refused, while
    // "{ab}" and "AB" match.
    return !left.isEmpty() && left == bareIdentifier(b);
}

Strivel::HResult ClassObject::CreateInstance(QWidget *parent, const char *interfaceId, void **object)
{
    if (!object)
        return Strivel::InvalidPointer;
    *object = nullptr;
    if (!SameIdentifier(interfaceId, Strivel::DefaultInterfaceId))
        return Strivel::NoInterface;
    // A control is a widget: without a window application there is nothing to draw on.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return Strivel::Unexpected;
    // Converted to the control interface before it becomes void*: QWidget is the first base, so
    // the widget's own address would be wrong when the host casts back.
    Strivel::LineSeparatorControl *control = new LineSeparator(parent);
    *object = control;
    return Strivel::Ok;
}

Strivel::HResult ClassObject::LockServer(bool lock)
{
    if (lock)
        AddServerLock();
    else
        ReleaseServerLock();
    return Strivel::Ok;
}

ClassObject &ClassObject::instance()
{
    static ClassObject classObject;
    return classObject;
}
