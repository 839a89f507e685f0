#pragma once

#include <map>

// The device handles of a back end that keeps them itself (the simulated bus, the adapter): one
// handle names one primary address with its time-out. A call refused is an invalid argument (EARG).
class DeviceHandles
{
public:
    struct Handle
    {
        int pad = 0;
        int tmo = 11;
        bool eot = true;
    };

    static constexpr int kMaxPad = 30;

    // A new handle (from 1 on), or 0 for an address or time-out out of range.
    int open(int pad, int tmo, bool eot);
    Handle *find(int ud);

    // ibpad, ibtmo and ibask on a handle.
    bool setPad(int ud, int pad);
    bool setTimeout(int ud, int tmo);
    bool ask(int ud, int option, int *value);

    // Seconds a call on the handle may wait; a handle that never times out is bounded all the same.
    static double seconds(const Handle &h);

private:
    std::map<int, Handle> m_handles;
    int m_next = 1;
};
