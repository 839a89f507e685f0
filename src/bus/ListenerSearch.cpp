/*
 * Walks a NOADDR-terminated list in one pass, putting nonzero addresses to the caller's probe.
 */
#include "bus/ListenerSearch.h"

#include "bus/GpibConstants.h"

ListenerSearch ListenerSearch::run(const int16_t *addressList, int16_t *results, int limit, const Probe &probe)
{
    ListenerSearch r;
    bool anyDevice = false;
    for (const int16_t *a = addressList; *a != Gpib::NOADDR; ++a) {
        const int found = *a == 0 ? kListens : probe(*a);
        if (found == kAbort) {
            // Status and error are still 0 here, so callers must test aborted first.
            r.aborted = true;
            return r;
        }
        if (found != kListens)
            continue;
        anyDevice = anyDevice || *a != 0;
        // Tested before the store: with limit 2, a third listener returns count 2.
        if (r.count >= limit) {
            r.status = Gpib::ERR | Gpib::CMPL;
            r.error = Gpib::ETAB;
            return r;
        }
        results[r.count++] = *a;
    }
    // If only address 0 listens, count is 1 despite the error.
    r.status = anyDevice ? Gpib::CMPL : Gpib::ERR | Gpib::CMPL;
    r.error = anyDevice ? 0 : Gpib::EBUS;
    return r;
}
