/*
 * Keeps a table from handle number to address, time-out code and eot flag. open checks the ranges
 * and hands out a number; the other calls look that number up through find and refuse an unknown
 * handle or an out-of-range value without changing the entry.
 */
#include "bus/DeviceHandles.h"

#include "bus/GpibConstants.h"

namespace {
// A handle with timeout code 0 never times out on a real bus; here the wait is bounded all the same.
constexpr double kNeverSeconds = 1000.0;

bool validPad(int pad)
{
    return pad >= 0 && pad <= DeviceHandles::kMaxPad;
}

bool validTimeout(int tmo)
{
    return tmo >= 0 && tmo <= Gpib::MaxTimeoutCode;
}
} // namespace

int DeviceHandles::open(int pad, int tmo, bool eot)
{
    if (!validPad(pad) || !validTimeout(tmo))
        return 0;
    // Numbers only go up and no entry is removed, so a handle stays valid as long as the object; 0
    // stays free to mean refusal.
    const int ud = m_next++;
    m_handles[ud] = Handle{pad, tmo, eot};
    return ud;
}

DeviceHandles::Handle *DeviceHandles::find(int ud)
{
    auto it = m_handles.find(ud);
    return it == m_handles.end() ? nullptr : &it->second;
}

bool DeviceHandles::setPad(int ud, int pad)
{
    Handle *h = find(ud);
    if (!h || !validPad(pad))
        return false;
    h->pad = pad;
    return true;
}

bool DeviceHandles::setTimeout(int ud, int tmo)
{
    Handle *h = find(ud);
    if (!h || !validTimeout(tmo))
        return false;
    h->tmo = tmo;
    return true;
}

bool DeviceHandles::ask(int ud, int option, int *value)
{
    Handle *h = find(ud);
    if (!h)
        return false;
    switch (option) {
    case Gpib::IbaPAD: *value = h->pad; return true;
    case Gpib::IbaTMO: *value = h->tmo; return true;
    default: return false;
    }
}

double DeviceHandles::seconds(const Handle &h)
{
    const double seconds = Gpib::timeoutSeconds(h.tmo);
    return seconds > 0 ? seconds : kNeverSeconds;
}
