#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The targets of the replayer: a name (LogImport, Record, ...) and the target's entry.
struct FuzzTarget
{
    const char *name;
    int (*run)(const uint8_t *data, size_t size);
};

const std::vector<FuzzTarget> &FuzzTargets();
