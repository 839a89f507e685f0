#pragma once

#include "strivel/StrivelApi.h"

// The class object of the LineSeparator class: it makes controls for the host.
class ClassObject final : public Strivel::ClassFactory
{
public:
    Strivel::HResult CreateInstance(QWidget *parent, const char *interfaceId, void **object) override;
    Strivel::HResult LockServer(bool lock) override;

    // The one class object of the library.
    static ClassObject &instance();
};

// Whether two identifiers name the same thing: letters in either case, braces optional.
bool SameIdentifier(const char *a, const char *b);
