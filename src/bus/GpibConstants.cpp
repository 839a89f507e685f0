/*
 * Translates the driver's numeric codes into words and seconds. errorName and errorMeaning share
 * one table through wordsFor and put a fixed text in place of a missing entry, so their callers
 * always get a valid string.
 */
#include "bus/GpibConstants.h"

#include <array>
#include <cstddef>

namespace Gpib {

namespace {

struct ErrorWords
{
    int code;
    const char *name;
    const char *meaning;
};

constexpr std::array<ErrorWords, 17> kErrors{{
    {EDVR, "EDVR", "a system call failed"},
    {ECIC, "ECIC", "the board is not controller-in-charge"},
    {ENOL, "ENOL", "no listener on the bus"},
    {EADR, "EADR", "the board is not addressed correctly"},
    {EARG, "EARG", "an argument of the call is invalid"},
    {ESAC, "ESAC", "the board is not system controller"},
    {EABO, "EABO", "the transfer was aborted (time-out)"},
    {ENEB, "ENEB", "the board does not exist, its driver is not loaded or it is not configured"},
    {EDMA, "EDMA", "DMA error"},
    {EOIP, "EOIP", "asynchronous I/O in progress"},
    {ECAP, "ECAP", "no capability for the operation"},
    {EFSO, "EFSO", "file system error"},
    {EBUS, "EBUS", "bus error"},
    {ESTB, "ESTB", "serial poll status bytes were lost"},
    {ESRQ, "ESRQ", "SRQ stuck on"},
    {ETAB, "ETAB", "table problem"},
    {ECFG, "ECFG", "configuration problem"},
}};

// Compares codes instead of indexing, so the table needs neither gapless numbers nor a fixed
// order; nullptr means no entry.
const ErrorWords *wordsFor(int code)
{
    for (const ErrorWords &w : kErrors)
        if (w.code == code)
            return &w;
    return nullptr;
}

} // namespace

const char *errorName(int code)
{
    const ErrorWords *w = wordsFor(code);
    return w ? w->name : "unknown error code";
}

const char *errorMeaning(int code)
{
    const ErrorWords *w = wordsFor(code);
    return w ? w->meaning : "an unknown error";
}

double timeoutSeconds(int code)
{
    // The position is the time-out code: 11 gives 1 s, 12 gives 3 s and 17 gives 1000 s.
    // MaxTimeoutCode must not pass the last index, 17.
    static constexpr std::array<double, 18> kSeconds{
        0.0,    10e-6, 30e-6, 100e-6, 300e-6, 1e-3, 3e-3, 10e-3, 30e-3,
        100e-3, 300e-3, 1.0,  3.0,    10.0,   30.0, 100.0, 300.0, 1000.0};
    // Negative, to keep a bad code apart from code 0, whose 0.0 DeviceHandles takes as no time
    // limit.
    if (code < 0 || code > MaxTimeoutCode)
        return -1.0;
    return kSeconds[static_cast<std::size_t>(code)];
}

} // namespace Gpib
