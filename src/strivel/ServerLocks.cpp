#include "strivel/ServerLocks.h"

#include <atomic>

namespace {

// The counts an in-process server keeps for its whole life, whoever its hosts are.
std::atomic<int> g_references{0};
std::atomic<int> g_locks{0};

void releaseOne(std::atomic<int> &count)
{
    int now = count.load();
    while (now > 0 && !count.compare_exchange_weak(now, now - 1)) {
    }
}

} // namespace

void AddServerReference()
{
    ++g_references;
}

void ReleaseServerReference()
{
    releaseOne(g_references);
}

void AddServerLock()
{
    ++g_locks;
}

void ReleaseServerLock()
{
    releaseOne(g_locks);
}

bool ServerInUse()
{
    return g_references.load() > 0 || g_locks.load() > 0;
}
