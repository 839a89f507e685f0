#pragma once

#include "bus/HandleDriver.h"
#include "sim/SimErrorLog.h"

#include <functional>
#include <map>
#include <memory>

class Clock;
class SimDevice;

// A GPIB bus in memory: board 0 with instruments at primary addresses. Reads, writes, serial polls,
// clears, timeouts and EOI behave as on a real bus; time passes on the injected clock.
class SimulatedBus : public HandleDriver
{
public:
    explicit SimulatedBus(Clock &clock);
    ~SimulatedBus() override;

    void attach(int pad, std::shared_ptr<SimDevice> device);
    void detach(int pad);
    SimDevice *deviceAt(int pad) const;
    Clock &clock() const { return m_clock; }
    // Whether FindLstn lists the board's own address (0) among the listeners, as NI-488.2 does;
    // linux-gpib's does not.
    void setBoardListed(bool listed) { m_boardListed = listed; }
    // Every command refused by a model on this bus.
    SimErrorLog &errorLog() { return m_errorLog; }

    int SendIFC(int board) override;
    int ibsre(int board, int value) override;
    int FindLstn(int board, const int16_t *addressList, int16_t *results, int limit) override;
    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override;
    int ibpad(int ud, int pad) override;
    int ibtmo(int ud, int tmo) override;
    int ibask(int ud, int option, int *value) override;
    int ibclr(int ud) override;
    int ibloc(int ud) override;
    int ibrsp(int ud, char *statusByte) override;
    int ibwrt(int ud, const char *buffer, long count) override;
    int ibrd(int ud, char *buffer, long count) override;
    int ibwait(int ud, int mask) override;
    int ibrdf(int ud, const QString &fileName) override;
    int DevClear(int board, int address) override;

    // Called after every message a device on the bus was sent (the bench looks at what it changed).
    void setDeliveryObserver(std::function<void()> observer) { m_deliveryObserver = std::move(observer); }

    // Bus calls made so far (the benchmarks and a few tests count them).
    long callCount() const { return m_calls; }

private:
    static double timeoutOf(const Handle &h) { return DeviceHandles::seconds(h); }
    int timeout(const Handle &h);
    int clearDevice(int pad) override;

    Clock &m_clock;
    SimErrorLog m_errorLog;
    std::map<int, std::shared_ptr<SimDevice>> m_devices;
    std::function<void()> m_deliveryObserver;
    long m_calls = 0;
    bool m_boardListed = true;
};
