#pragma once

#include "strivel/StrivelApi.h"

#include <QString>

// Finds a control the way a host finds a registered control: its ProgID names a class in the per-user
// control registry, the class names the library that serves it, and the library's class object makes
// it. When the ProgID is not registered (or its library is gone), the library the program ships is
// registered first. Null when nothing can serve the control; the reason is left in problem.
Strivel::ClassFactory *FindControlClass(const QString &progId, const QString &shippedLibrary,
                                        QString *problem = nullptr);
