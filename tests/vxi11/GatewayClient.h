/*
 * Serves a simulated bus from a thread inside the test process and talks to it with raw ONC RPC
 * calls over TCP. The server side attaches its devices first, then listens, then serves until a
 * shared atomic flag goes false. The client side opens one connection to the server's port; a link
 * call comes first, because its reply carries the lid that the other calls take. The wrappers
 * preset the reply's error to -1, so -1 means that the call did not complete, and other values are
 * the gateway's own answer.
 */
#pragma once

// The served gateway on a thread of its own, and a client of the tests' own that makes any call of
// the core or abort channel as another program on the network does.
#include "bus/AdapterLink.h"
#include "bus/Portmapper.h"
#include "bus/Vxi11Driver.h"
#include "core/VirtualClock.h"
#include "sim/EchoDevice.h"
#include "sim/SimulatedBus.h"
#include "sim/Vxi11Server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <rpc/rpc.h>
#include <vxi11.h>

// The served bench: an echo device at address 5 (and the others a test attaches), on the clock given.
struct RunningGateway
{
    // Declared before bus, which is built from *clock: members are initialised in this order and
    // destroyed in reverse, so the clock outlives the bus.
    std::unique_ptr<Clock> clock;
    SimulatedBus bus;
    std::shared_ptr<EchoDevice> echo = std::make_shared<EchoDevice>("ECHO,1");
    std::unique_ptr<Vxi11Server> server;
    std::atomic<bool> running{true};
    std::thread thread;

    // attachMore runs on the caller's thread before the server exists, so a test can add devices
    // while nothing else uses the bus.
    explicit RunningGateway(std::unique_ptr<Clock> time = std::make_unique<VirtualClock>(),
                            const std::function<void(SimulatedBus &)> &attachMore = {})
        : clock(std::move(time))
        , bus(*clock)
    {
        bus.attach(5, echo);
        if (attachMore)
            attachMore(bus);
        server = std::make_unique<Vxi11Server>(bus);
        QString error;
        // EXPECT, because gtest's fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(server->listen(QString(), &error)) << error.toStdString();
        // The thread keeps this, so it has to be joined before the object goes; stop() sees to
        // that.
        thread = std::thread([this] { server->serve([this] { return running.load(); }); });
    }
    ~RunningGateway() { stop(); }
    // The order matters: the flag ends serve(), the join waits for it, and only then may the
    // server it runs in be destroyed. A second call finds nothing to join or reset, so a test may
    // stop early and leave the destructor to run it again.
    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
        server.reset();
    }
};

// A client of its own on one connection (the core channel, or the abort channel with abortChannel).
struct RawClient
{
    // Stays null when the connection fails; a test checks it before the first call.
    CLIENT *client = nullptr;

    explicit RawClient(quint16 port, bool abortChannel = false)
    {
        AdapterLink link;
        QString error;
        if (link.connectTcp(QStringLiteral("127.0.0.1"), port, 3.0, &error))
            client = RpcClientOn(link.release(), abortChannel ? DEVICE_ASYNC : Vxi11Driver::kProgram,
                                 Vxi11Driver::kVersion, 3.0);
    }
    ~RawClient()
    {
        if (client)
            clnt_destroy(client);
    }
    // A copy would call clnt_destroy on the same handle a second time.
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    // One call, bounded by seconds; false when it did not complete.
    template <typename In, typename Out>
    bool call(unsigned long procedure, bool_t (*encode)(XDR *, In *), In *in, bool_t (*decode)(XDR *, Out *), Out *out,
              double seconds = 3.0)
    {
        // Whole seconds and the rest in microseconds: 3.25 becomes 3 s and 250000 us.
        const timeval bound{static_cast<time_t>(seconds), static_cast<suseconds_t>((seconds - static_cast<long>(seconds)) * 1e6)};
        return clnt_call(client, procedure, reinterpret_cast<xdrproc_t>(encode), reinterpret_cast<caddr_t>(in),
                         reinterpret_cast<xdrproc_t>(decode), reinterpret_cast<caddr_t>(out), bound)
               == RPC_SUCCESS;
    }

    Create_LinkResp link(const char *name, bool lock, unsigned long lockTimeoutMs = 0)
    {
        QByteArray device(name);
        Create_LinkParms parms{};
        parms.lockDevice = lock ? TRUE : FALSE;
        parms.lock_timeout = lockTimeoutMs;
        parms.device = device.data();
        Create_LinkResp reply{};
        reply.error = -1;
        // The gateway may hold its answer back for the whole lock wait, so the bound grows with
        // it: 2000 ms of waiting gives a bound of 5 s.
        call(create_link, xdr_Create_LinkParms, &parms, xdr_Create_LinkResp, &reply, 3.0 + lockTimeoutMs / 1000.0);
        return reply;
    }

    // The call keeps the default bound of 3 s, so ioTimeoutMs has to stay below that for the
    // gateway's own time-out to arrive instead of -1.
    long write(long lid, const QByteArray &text, unsigned long ioTimeoutMs = 1000)
    {
        QByteArray data = text;
        Device_WriteParms parms{};
        parms.lid = lid;
        parms.io_timeout = ioTimeoutMs;
        parms.flags = 0x08;
        parms.data.data_len = static_cast<u_int>(data.size());
        parms.data.data_val = data.data();
        Device_WriteResp reply{};
        reply.error = -1;
        call(device_write, xdr_Device_WriteParms, &parms, xdr_Device_WriteResp, &reply);
        return reply.error;
    }

    // A read's error, its data in *data.
    long read(long lid, unsigned long ioTimeoutMs, QByteArray *data = nullptr, long flags = 0, unsigned long lockTimeoutMs = 0)
    {
        Device_ReadParms parms{};
        parms.lid = lid;
        parms.requestSize = 4096;
        parms.io_timeout = ioTimeoutMs;
        parms.lock_timeout = lockTimeoutMs;
        parms.flags = flags;
        Device_ReadResp reply{};
        reply.error = -1;
        // *data changes only when the call completed; the bytes are copied here because xdr_free
        // below releases the buffer that decoding allocated.
        if (call(device_read, xdr_Device_ReadParms, &parms, xdr_Device_ReadResp, &reply,
                 3.0 + (ioTimeoutMs + lockTimeoutMs) / 1000.0)
            && data)
            *data = QByteArray(reply.data.data_val, static_cast<qsizetype>(reply.data.data_len));
        const long error = reply.error;
        xdr_free(reinterpret_cast<xdrproc_t>(xdr_Device_ReadResp), reinterpret_cast<char *>(&reply));
        return error;
    }

    long lock(long lid, long flags, unsigned long lockTimeoutMs)
    {
        Device_LockParms parms{lid, flags, lockTimeoutMs};
        Device_Error reply{-1};
        call(device_lock, xdr_Device_LockParms, &parms, xdr_Device_Error, &reply, 3.0 + lockTimeoutMs / 1000.0);
        return reply.error;
    }

    long unlock(long lid)
    {
        Device_Link link = lid;
        Device_Error reply{-1};
        call(device_unlock, xdr_Device_Link, &link, xdr_Device_Error, &reply);
        return reply.error;
    }

    // device_docmd with a 16-bit argument (or the bytes given); the answer's bytes in *out.
    long docmd(long lid, long command, const QByteArray &in, QByteArray *out = nullptr)
    {
        QByteArray data = in;
        Device_DocmdParms parms{};
        parms.lid = lid;
        parms.io_timeout = 1000;
        parms.cmd = command;
        parms.network_order = TRUE;
        // Fixed at 2, whatever the length of in.
        parms.datasize = 2;
        parms.data_in.data_in_len = static_cast<u_int>(data.size());
        parms.data_in.data_in_val = data.data();
        Device_DocmdResp reply{};
        reply.error = -1;
        if (call(device_docmd, xdr_Device_DocmdParms, &parms, xdr_Device_DocmdResp, &reply) && out)
            *out = QByteArray(reply.data_out.data_out_val, static_cast<qsizetype>(reply.data_out.data_out_len));
        const long error = reply.error;
        xdr_free(reinterpret_cast<xdrproc_t>(xdr_Device_DocmdResp), reinterpret_cast<char *>(&reply));
        return error;
    }

    // device_trigger, device_clear, device_remote, device_local.
    long generic(unsigned long procedure, long lid)
    {
        // In order: the link, no flags, no lock wait, an I/O time-out of 1000 ms.
        Device_GenericParms parms{lid, 0, 0, 1000};
        Device_Error reply{-1};
        call(procedure, xdr_Device_GenericParms, &parms, xdr_Device_Error, &reply);
        return reply.error;
    }

    // Needs a client made with abortChannel, while lid comes from a link made on the core channel.
    long abort(long lid)
    {
        Device_Link link = lid;
        Device_Error reply{-1};
        call(device_abort, xdr_Device_Link, &link, xdr_Device_Error, &reply);
        return reply.error;
    }
};
