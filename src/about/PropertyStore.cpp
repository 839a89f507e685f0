/*
 * Keeps named integers in a map, filled by Write and looked up by Read under the bytes of the
 * name.
 */
#include "about/PropertyStore.h"

Strivel::HResult PropertyStore::Read(const char *name, int32_t *value)
{
    if (!name || !value)
        return Strivel::InvalidPointer;
    const auto it = m_values.constFind(QByteArray(name));
    // An unknown name leaves *value untouched, so a default the caller put there survives.
    if (it == m_values.constEnd())
        return Strivel::OkFalse;
    *value = it.value();
    return Strivel::Ok;
}

Strivel::HResult PropertyStore::Write(const char *name, int32_t value)
{
    // A null name would otherwise become the empty key and share one entry.
    if (!name)
        return Strivel::InvalidPointer;
    // A second write under the same name replaces the first value.
    m_values.insert(QByteArray(name), value);
    return Strivel::Ok;
}
