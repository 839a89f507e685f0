#pragma once

#include "bus/DeviceHandles.h"
#include "station/GpibDriver.h"

// A back end that keeps its own device handles on board 0 (one handle, one primary address with its
// time-out): the simulated bus, the Prologix-style adapter, the VXI-11 gateway. It keeps the status of
// every call, hands out the handles and answers ibpad, ibtmo and ibask from them; ibclr and DevClear
// check the handle, board and address, and the back end clears the device.
class HandleDriver : public GpibDriver
{
public:
    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override;
    int ibpad(int ud, int pad) override;
    int ibtmo(int ud, int tmo) override;
    int ibask(int ud, int option, int *value) override;
    int ibclr(int ud) override;
    int DevClear(int board, int address) override;

protected:
    using Handle = DeviceHandles::Handle;

    // The one board; its controller is at address 0.
    static constexpr int kBoard = 0;

    Handle *handle(int ud) { return m_handles.find(ud); }

    // Whether the back end can take a call now (an adapter or gateway connected); a call it cannot take
    // fails as the driver's (EDVR).
    virtual bool ready(const char *call);
    // Clears the device at an address of the board (0 to 30), the back end ready.
    virtual int clearDevice(int pad) = 0;

    int ok(long count = 0);
    int fail(int error, int extraStatus = 0);
    int driverFailure();
    int timedOut(long count = 0);

private:
    int clear(int pad);

    DeviceHandles m_handles;
};
