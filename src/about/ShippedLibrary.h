#pragma once

#include <QString>

// Where a library shipped with the program lies: beside the program (the build tree), else where the
// dynamic linker finds it for the program (the installed package's private folder, named by the program's
// run path, or the system's folders). Empty when there is none.
QString ShippedLibrary(const QString &fileName);
