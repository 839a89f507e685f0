#include "bus/GpibConstants.h"

#include <array>
#include <cstddef>

namespace Gpib {

double timeoutSeconds(int code)
{
    static constexpr std::array<double, 18> kSeconds{
        0.0,    10e-6, 30e-6, 100e-6, 300e-6, 1e-3, 3e-3, 10e-3, 30e-3,
        100e-3, 300e-3, 1.0,  3.0,    10.0,   30.0, 100.0, 300.0, 1000.0};
    if (code < 0 || code > MaxTimeoutCode)
        return -1.0;
    return kSeconds[static_cast<std::size_t>(code)];
}

} // namespace Gpib
