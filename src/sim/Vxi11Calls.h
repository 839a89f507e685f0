#pragma once

#include <QByteArray>

// The calls of the VXI-11 core and abort channels as a served gateway carries them out, for the
// connections that decode them: each takes the connection's number and the call's arguments and
// returns the gateway's error code (VXI-11 B.5.2).
class Vxi11Calls
{
public:
    virtual ~Vxi11Calls() = default;

    static constexpr unsigned long kMaxWriteBytes = 1024 * 1024;
    static constexpr unsigned kMaxRecordBytes = kMaxWriteBytes + 4096;

    // The abort channel's port, given with every link made.
    virtual unsigned short abortPort() const = 0;

    // What a call says about waiting: its flags (wait-lock 1, end 8, term char 0x80) and time-outs.
    struct Access
    {
        long flags = 0;
        unsigned long lockTimeoutMs = 0;
        unsigned long ioTimeoutMs = 0;
    };

    virtual long createLink(int connection, const QByteArray &device, bool lockDevice, unsigned long lockTimeoutMs,
                            long *lid) = 0;
    virtual long destroyLink(int connection, long lid) = 0;
    virtual long write(int connection, long lid, const Access &access, const QByteArray &data,
                       unsigned long *taken) = 0;
    virtual long read(int connection, long lid, const Access &access, unsigned long count, char termChar,
                      QByteArray *data,
                      long *reason) = 0;
    virtual long readStatus(int connection, long lid, const Access &access, unsigned char *status) = 0;
    virtual long trigger(int connection, long lid, const Access &access) = 0;
    virtual long clear(int connection, long lid, const Access &access) = 0;
    virtual long remote(int connection, long lid, const Access &access) = 0;
    virtual long local(int connection, long lid, const Access &access) = 0;
    virtual long lock(int connection, long lid, const Access &access) = 0;
    virtual long unlock(int connection, long lid) = 0;
    virtual long enableSrq(int connection, long lid, bool enable, const QByteArray &handle) = 0;
    virtual long docmd(int connection, long lid, const Access &access, long command, const QByteArray &in,
                       QByteArray *out) = 0;
    virtual long createInterruptChannel(int connection, unsigned long port, bool tcp) = 0;
    virtual long destroyInterruptChannel(int connection) = 0;
    // The abort channel's call: a call of that link waiting for a reply or a lock ends (error 23).
    virtual long abort(long lid) = 0;
};
