#include "bus/HandleDriver.h"

#include "bus/GpibConstants.h"

int HandleDriver::ibdev(int board, int pad, int, int tmo, int eot, int)
{
    if (board != kBoard) {
        fail(Gpib::ENEB);
        return -1;
    }
    if (!ready("ibdev")) {
        driverFailure();
        return -1;
    }
    const int ud = m_handles.open(pad, tmo, eot != 0);
    if (ud == 0) {
        fail(Gpib::EARG);
        return -1;
    }
    ok();
    return ud;
}

int HandleDriver::ibpad(int ud, int pad)
{
    return m_handles.setPad(ud, pad) ? ok() : fail(Gpib::EARG);
}

int HandleDriver::ibtmo(int ud, int tmo)
{
    return m_handles.setTimeout(ud, tmo) ? ok() : fail(Gpib::EARG);
}

int HandleDriver::ibask(int ud, int option, int *value)
{
    if (ud == kBoard && option == Gpib::IbaPAD) {
        *value = 0;
        return ok();
    }
    return m_handles.ask(ud, option, value) ? ok() : fail(Gpib::EARG);
}

int HandleDriver::ibclr(int ud)
{
    Handle *h = handle(ud);
    if (!h)
        return fail(Gpib::EARG);
    return clear(h->pad);
}

int HandleDriver::DevClear(int board, int address)
{
    if (board != kBoard)
        return fail(Gpib::ENEB);
    return clear(address);
}

int HandleDriver::clear(int pad)
{
    if (pad < 0 || pad > DeviceHandles::kMaxPad)
        return fail(Gpib::EARG);
    if (!ready("DevClear"))
        return driverFailure();
    return clearDevice(pad);
}

bool HandleDriver::ready(const char *)
{
    return true;
}

int HandleDriver::ok(long count)
{
    return setStatus(Gpib::CMPL, 0, count);
}

int HandleDriver::fail(int error, int extraStatus)
{
    return setStatus(Gpib::ERR | Gpib::CMPL | extraStatus, error, 0);
}

int HandleDriver::driverFailure()
{
    return setStatus(Gpib::ERR, Gpib::EDVR, 0);
}

int HandleDriver::timedOut(long count)
{
    return setStatus(Gpib::ERR | Gpib::TIMO | Gpib::CMPL, Gpib::EABO, count);
}
