/*
 * Drives a bus back end through a listener search, a device open, a write and two reads, checking
 * the reported count after each read.
 */
#include "DriverCalls.h"

#include "FuzzSupport.h"

#include "bus/GpibConstants.h"
#include "station/GpibDriver.h"

#include <vector>

namespace {

constexpr int kBoard = 0;
constexpr int kDeviceAddress = 1;

} // namespace

void CheckReadCount(const GpibDriver &driver, long asked)
{
    if (driver.ThreadIbcntl() < 0 || driver.ThreadIbcntl() > asked)
        Fuzz::fail("a read's count outside the caller's buffer");
}

int DriveFirstCalls(GpibDriver &driver, std::initializer_list<int> listeners, int timeoutCode)
{
    std::vector<int16_t> addresses;
    for (const int address : listeners)
        addresses.push_back(static_cast<int16_t>(address));
    // NOADDR ends the address list, so an empty listener list still gives FindLstn a terminated
    // array.
    addresses.push_back(static_cast<int16_t>(Gpib::NOADDR));
    std::vector<int16_t> found(addresses.size());
    driver.FindLstn(kBoard, addresses.data(), found.data(), static_cast<int>(found.size()));
    const int ud = driver.ibdev(kBoard, kDeviceAddress, 0, timeoutCode, 1, 0);
    char buffer[512];
    driver.ibwrt(ud, "*IDN?", 5);
    driver.ibrd(ud, buffer, sizeof buffer);
    CheckReadCount(driver, sizeof buffer);
    // A second read with a small limit: here a count of 8 is accepted and 9 fails, though the
    // buffer is larger.
    driver.ibrd(ud, buffer, 8);
    CheckReadCount(driver, 8);
    return ud;
}
