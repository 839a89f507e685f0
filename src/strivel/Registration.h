#pragma once

#include "strivel/StrivelApi.h"

#include <QString>

// The library's entries in the per-user control registry (the XDG config folder): its ProgID, class,
// type library and interfaces, all pointing at the library file given.
Strivel::HResult WriteRegistration(const QString &libraryPath);
Strivel::HResult RemoveRegistration();
