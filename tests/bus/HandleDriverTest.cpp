// The driver base of the back ends that keep their own handles, through the simulated bus: the checks
// of a device clear (board, address, handle) before the back end clears anything.
#include "bus/GpibConstants.h"
#include "sim/SimDevice.h"
#include "support/SimStation.h"

#include <gtest/gtest.h>

namespace {

class ClearCountingDevice : public SimDevice
{
public:
    int clears = 0;

    void deviceClear() override
    {
        SimDevice::deviceClear();
        ++clears;
    }

protected:
    void receive(const QByteArray &) override {}
};

struct HandleDriverTest : ::testing::Test
{
    SimStation sim;
    std::shared_ptr<ClearCountingDevice> device = std::make_shared<ClearCountingDevice>();

    void SetUp() override { sim.bus().attach(5, device); }
};

} // namespace

TEST_F(HandleDriverTest, DevClearChecksBoardAndAddressBeforeTheDeviceIsCleared)
{
    struct Case
    {
        int board;
        int address;
        int error;   // 0: done
    };
    const Case cases[] = {
        {0, 5, 0},
        {1, 5, Gpib::ENEB},
        {0, 31, Gpib::EARG},
        {0, -1, Gpib::EARG},
        {0, 9, Gpib::ENOL},   // no device there
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "board " << c.board << " address " << c.address);
        const int before = device->clears;
        const int status = sim.bus().DevClear(c.board, c.address);
        EXPECT_EQ((status & Gpib::ERR) != 0, c.error != 0);
        if (c.error != 0) {
            EXPECT_EQ(sim.bus().ThreadIberr(), c.error);
        }
        EXPECT_EQ(device->clears - before, c.error == 0 && c.address == 5 ? 1 : 0);
    }
}

TEST_F(HandleDriverTest, IbclrClearsTheDeviceOfAKnownHandleOnly)
{
    const int ud = sim.openDevice(5);
    EXPECT_EQ(sim.bus().ibclr(ud) & Gpib::ERR, 0);
    EXPECT_EQ(device->clears, 1);

    EXPECT_NE(sim.bus().ibclr(ud + 100) & Gpib::ERR, 0);
    EXPECT_EQ(sim.bus().ThreadIberr(), Gpib::EARG);
    EXPECT_EQ(device->clears, 1);
}
