/*
 * Returns two fixed version texts, each a date followed by a version.
 */
#include "about/UtilityVersions.h"

QString TerminalVersion()
{
    return QStringLiteral("2025-02-17 - v2.1");
}

QString VerErr()
{
    return QStringLiteral("2025-02-14 - v1.3");
}
