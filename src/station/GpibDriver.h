#pragma once

#include <QString>

#include <cstdint>

// The calls of the NI-488.2 driver interface that the program makes, with their arguments. Each call
// returns the status word and leaves the status, error code and count of that call for
// ThreadIbsta(), ThreadIberr() and ThreadIbcntl(). Back ends: the simulated bench, a run-time loaded
// NI-488.2-compatible library, a Prologix-style adapter, a VXI-11 gateway.
class GpibDriver
{
public:
    virtual ~GpibDriver() = default;

    virtual int SendIFC(int board) = 0;
    virtual int ibsre(int board, int value) = 0;
    // addressList ends with Gpib::NOADDR; results gets up to limit addresses.
    virtual int FindLstn(int board, const int16_t *addressList, int16_t *results, int limit) = 0;
    // Returns a new device handle (negative on failure, with ERR in the status).
    virtual int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) = 0;
    virtual int ibpad(int ud, int pad) = 0;
    virtual int ibtmo(int ud, int tmo) = 0;
    virtual int ibask(int ud, int option, int *value) = 0;
    virtual int ibclr(int ud) = 0;
    virtual int ibloc(int ud) = 0;
    virtual int ibrsp(int ud, char *statusByte) = 0;
    virtual int ibwrt(int ud, const char *buffer, long count) = 0;
    virtual int ibrd(int ud, char *buffer, long count) = 0;
    virtual int ibwait(int ud, int mask) = 0;
    virtual int ibrdf(int ud, const QString &fileName) = 0;
    virtual int ibwrtf(int ud, const QString &fileName) = 0;
    virtual int DevClear(int board, int address) = 0;

    int ThreadIbsta() const { return m_ibsta; }
    int ThreadIberr() const { return m_iberr; }
    long ThreadIbcntl() const { return m_ibcntl; }

    // A sentence for the operator when the back end itself cannot work (a library that will not
    // load); empty when all is well.
    virtual QString backendProblem() const { return {}; }
    // True once the back end has lost its bus for good (an adapter or gateway gone after one attempt
    // to connect again): its problem has been said once, and every later call fails at once.
    virtual bool busLost() const { return false; }

protected:
    // Records the outcome of a call and returns the status word.
    int setStatus(int ibsta, int iberr, long ibcntl)
    {
        m_ibsta = ibsta;
        m_iberr = iberr;
        m_ibcntl = ibcntl;
        return ibsta;
    }

private:
    int m_ibsta = 0;
    int m_iberr = 0;
    long m_ibcntl = 0;
};
