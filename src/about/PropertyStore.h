#pragma once

#include "strivel/StrivelApi.h"

#include <QByteArray>
#include <QMap>

// The host's store for a control's named values. The about box keeps none: its control loads its
// defaults.
class PropertyStore final : public Strivel::PropertyBag
{
public:
    Strivel::HResult Read(const char *name, int32_t *value) override;
    Strivel::HResult Write(const char *name, int32_t value) override;

    const QMap<QByteArray, int32_t> &values() const { return m_values; }

private:
    QMap<QByteArray, int32_t> m_values;
};
