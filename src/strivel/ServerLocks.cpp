#include "strivel/ServerLocks.h"

#include <atomic>

namespace {

// The one count an in-process server keeps for its whole life, whoever its hosts are.
std::atomic<int> g_references{0};

} // namespace

void AddServerReference()
{
    ++g_references;
}

void ReleaseServerReference()
{
    --g_references;
}

bool ServerInUse()
{
    return g_references.load() > 0;
}
