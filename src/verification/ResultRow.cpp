/*
 * Joins columns, verdict and remark, with two spaces before a remark.
 */
#include "verification/ResultRow.h"

QString ResultRow::text() const
{
    return columns + graded.verdictText() + (remark.isEmpty() ? QString() : QStringLiteral("  ") + remark);
}
