#pragma once

#include "bus/DeviceHandles.h"
#include "station/GpibDriver.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

class QFile;

// A back end that keeps its own device handles on board 0 (one handle, one primary address with its
// time-out): the simulated bus, the Prologix-style adapter, the VXI-11 gateway. It keeps the status of
// every call, hands out the handles and answers ibpad, ibtmo and ibask from them; ibclr and DevClear
// check the handle, board and address, and the back end clears the device. ibwrtf sends a file's bytes
// with the back end's ibwrt; the back ends share ibrdf's opening and the remote ones ibwait's wait for
// a service request.
class HandleDriver : public GpibDriver
{
public:
    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override;
    int ibpad(int ud, int pad) override;
    int ibtmo(int ud, int tmo) override;
    int ibask(int ud, int option, int *value) override;
    int ibclr(int ud) override;
    int DevClear(int board, int address) override;
    int ibwrtf(int ud, const QString &fileName) override;

    // The most bytes ibwrtf sends from one file.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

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

    // ibrdf's opening: the handle, its file opened empty, the back end ready; null with the call's
    // status in *status when one of them is not.
    Handle *beginFileRead(int ud, QFile *file, int *status);

    // ibwait for a service request by polling the device's status byte every 20 ms until it requests
    // service (kept for the next ibrsp) or the handle's time-out passes (one poll without TIMO in the
    // mask). poll sets *statusByte (-1: none this time), or returns the status of a failed call.
    using ServicePoll = std::function<std::optional<int>(const Handle &h, int *statusByte)>;
    int waitForServiceRequest(int ud, int mask, const ServicePoll &poll);
    // The status byte ibwait kept for the address: true with it in *statusByte, and forgotten.
    bool takeQueuedStatus(int pad, char *statusByte);
    void forgetQueuedStatus(int pad) { m_queuedStatus.erase(pad); }

private:
    int clear(int pad);

    DeviceHandles m_handles;
    std::map<int, int> m_queuedStatus; // address -> status byte taken by ibwait
};
