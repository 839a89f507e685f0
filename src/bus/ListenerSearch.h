#pragma once

#include <cstdint>
#include <functional>

// FindLstn by the driver interface's rules, for the back ends that search the bus themselves: the
// listeners in the order of the list, address 0 (the controller) among them; ETAB past the limit,
// EBUS when nothing but the controller listens.
struct ListenerSearch
{
    int status = 0;
    int error = 0;
    long count = 0;
    bool aborted = false; // the bus could not be asked

    // probe(address): Listens, Absent, or Abort to end the search.
    using Probe = std::function<int(int16_t address)>;
    static constexpr int kListens = 1;
    static constexpr int kAbsent = 0;
    static constexpr int kAbort = -1;

    static ListenerSearch run(const int16_t *addressList, int16_t *results, int limit, const Probe &probe);
};
