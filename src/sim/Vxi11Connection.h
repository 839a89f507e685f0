#pragma once

#include "bus/AdapterLink.h"

#include <QByteArray>

#include <functional>

class Vxi11Calls;
struct __rpc_xdr;

// One client's TCP connection to the served VXI-11 gateway, on a thread of its own: ONC RPC records
// (record marking, each at most Vxi11Calls::kMaxRecordBytes) are read, decoded and handed to the
// gateway's calls, and their replies sent back (never raising SIGPIPE). A core channel takes the core
// procedures, an abort channel only device_abort. A record begun and not finished within a bound
// ends the connection.
class Vxi11Connection
{
public:
    // An XDR routine, as rpcgen writes them (its bool_t is an int).
    using XdrCoder = int (*)(__rpc_xdr *, void *);

    Vxi11Connection(Vxi11Calls &server, int connection, int fd, bool abortChannel);

    // Serves calls until the client goes, sends what is not a call, or keepGoing() no longer holds
    // (asked at least every quarter second).
    void run(const std::function<bool()> &keepGoing);

    // An ONC RPC call record of program/version/procedure with the arguments encoded by encode
    // (the interrupt channel's calls, which the gateway makes).
    static QByteArray callRecord(unsigned xid, unsigned long program, unsigned long version,
                                 unsigned long procedure, XdrCoder encode, void *arguments);

private:
    bool readRecord(QByteArray *record, const std::function<bool()> &keepGoing);
    // Answers one call; false when the record was no call (the connection ends).
    bool answer(QByteArray &record);
    bool dispatchCore(unsigned long procedure, __rpc_xdr *in, unsigned xid);
    bool dispatchAbort(unsigned long procedure, __rpc_xdr *in, unsigned xid);
    template <typename In, typename Out, typename Decode, typename Encode, typename Handler>
    bool serve(__rpc_xdr *in, unsigned xid, Decode decode, Encode encode, Handler handler);
    bool reply(unsigned xid, int acceptStatus, XdrCoder encode = nullptr, void *result = nullptr);

    Vxi11Calls &m_server;
    int m_connection;
    bool m_abortChannel;
    AdapterLink m_link;
    QByteArray m_buffer;
};
