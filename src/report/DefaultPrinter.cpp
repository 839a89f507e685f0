/*
 * Asks CUPS for the default destination and returns it as "name" or "name/instance".
 */
#include "report/DefaultPrinter.h"

#include <cups/cups.h>

QString DefaultDestination()
{
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QString name;
    if (const cups_dest_t *dest = cupsGetDest(nullptr, nullptr, count, dests)) {
        name = QString::fromUtf8(dest->name);
        if (dest->instance)
            name += QLatin1Char('/') + QString::fromUtf8(dest->instance);
    }
    // dest points into this array, so its strings are copied first.
    cupsFreeDests(count, dests);
    return name;
}
