// The bench's record of refused commands stays bounded whatever a client sends.
#include "sim/SimErrorLog.h"

#include <gtest/gtest.h>

namespace {

// Entry i carries i as its time and as the start of its command, so the checks can tell which
// entries were kept.
TEST(SimErrorLog, KeepsTheNewestEntriesWithTheirCommandsCut)
{
    SimErrorLog log;
    const QByteArray huge(8 * 1024 * 1024, 'z');
    const qsizetype total = SimErrorLog::kMaxEntries + 123;
    for (qsizetype i = 0; i < total; ++i)
        log.record(QStringLiteral("TDS 420A"), QByteArray::number(i) + ' ' + huge, QStringLiteral("Undefined header"),
                   static_cast<double>(i));
    ASSERT_EQ(log.entries().size(), SimErrorLog::kMaxEntries);
    // 123 more than the limit were recorded, so numbers 0 to 122 are gone and the first one kept
    // is number 123.
    EXPECT_EQ(log.entries().first().time, static_cast<double>(total - SimErrorLog::kMaxEntries));
    EXPECT_EQ(log.entries().last().time, static_cast<double>(total - 1));
    for (const SimErrorLog::Entry &e : log.entries())
        EXPECT_EQ(e.command.size(), SimErrorLog::kMaxCommandBytes);
    // The cut takes the tail: the number at the front survives.
    EXPECT_TRUE(log.entries().last().command.startsWith(QByteArray::number(total - 1) + " zzz"));
}

} // namespace
