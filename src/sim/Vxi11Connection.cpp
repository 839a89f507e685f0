/*
 * Reads ONC RPC records from one client's socket, decodes them with XDR, runs the matching gateway
 * call and writes the reply back on the same socket. run loops over readRecord and answer; answer
 * checks the call header and passes the rest of the record to a dispatcher, which picks decoder,
 * encoder and handler for serve. One call is answered before the next is read, so replies leave in
 * the order of the calls. Bytes that arrive past the end of a record stay in m_buffer for the next
 * round. A false return from any of these steps ends the loop and closes the link.
 */
#include "sim/Vxi11Connection.h"

#include "sim/Vxi11Calls.h"

#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <rpc/rpc.h>
#include <vxi11.h>

namespace {

// Top bit of the four-byte big-endian mark before a fragment; the other 31 bits are its length.
// 0x80000028 is a last fragment of 40 bytes, 0x00000028 one of 40 bytes with more to follow.
constexpr unsigned kLastFragment = 0x80000000u;
// A record begun must be whole within this many seconds; replies are given this long to go out.
constexpr double kRecordSeconds = 10.0;
constexpr double kReplySeconds = 10.0;
// The longest single wait for bytes, so that keepGoing is asked again even on a silent connection.
constexpr double kSliceSeconds = 0.25;
constexpr unsigned kMaxDeviceName = 256;
constexpr unsigned kMaxCommandBytes = 4096;
constexpr long kFlagTermChar = 0x80;
constexpr qsizetype kReadPiece = 65536;

// A copy the reply's XDR routine frees once it is sent.
char *copied(const QByteArray &bytes)
{
    // At least one byte is asked for, since malloc(0) may return null and would then look like a
    // failed allocation. It must be malloc, because the XDR free pass releases the block with
    // free.
    char *out = static_cast<char *>(std::malloc(static_cast<size_t>(std::max<qsizetype>(bytes.size(), 1))));
    if (out && !bytes.isEmpty())
        std::memcpy(out, bytes.constData(), static_cast<size_t>(bytes.size()));
    return out;
}

// The arguments that carry bytes, decoded with bounds of the gateway's own (rpcgen's take any length).
bool_t decodeCreateLink(XDR *x, Create_LinkParms *p)
{
    // The fields are decoded in their order on the wire, and the chain stops at the first that
    // fails. A device name longer than the bound fails here, before space for it is allocated.
    return xdr_long(x, &p->clientId) && xdr_bool(x, &p->lockDevice) && xdr_u_long(x, &p->lock_timeout)
           && xdr_string(x, &p->device, kMaxDeviceName);
}

// Data longer than kMaxWriteBytes, the size create_link announces as maxRecvSize, makes the decode
// fail, and serve then answers GARBAGE_ARGS.
bool_t decodeWrite(XDR *x, Device_WriteParms *p)
{
    return xdr_Device_Link(x, &p->lid) && xdr_u_long(x, &p->io_timeout) && xdr_u_long(x, &p->lock_timeout)
           && xdr_Device_Flags(x, &p->flags)
           && xdr_bytes(x, &p->data.data_val, &p->data.data_len, Vxi11Calls::kMaxWriteBytes);
}

bool_t decodeDocmd(XDR *x, Device_DocmdParms *p)
{
    return xdr_Device_Link(x, &p->lid) && xdr_Device_Flags(x, &p->flags) && xdr_u_long(x, &p->io_timeout)
           && xdr_u_long(x, &p->lock_timeout) && xdr_long(x, &p->cmd) && xdr_bool(x, &p->network_order)
           && xdr_long(x, &p->datasize)
           && xdr_bytes(x, &p->data_in.data_in_val, &p->data_in.data_in_len, kMaxCommandBytes);
}

// Stands for an empty body in both directions: it moves no bytes and succeeds, and as the routine
// given to xdr_free it releases nothing.
int noArguments(XDR *, void *)
{
    return TRUE;
}

Vxi11Calls::Access accessOf(const Device_GenericParms &p)
{
    return {p.flags, p.lock_timeout, p.io_timeout};
}

// A deep copy, so the bytes outlast the xdr_free of the decoded arguments. Null data with length 0
// gives an empty array.
QByteArray bytesOf(const char *data, u_int length)
{
    return QByteArray(data, static_cast<qsizetype>(length));
}

} // namespace

Vxi11Connection::Vxi11Connection(Vxi11Calls &server, int connection, int fd, bool abortChannel)
    : m_server(server)
    , m_connection(connection)
    , m_abortChannel(abortChannel)
{
    m_link.adopt(fd);
    m_link.answerPromptly();
}

void Vxi11Connection::run(const std::function<bool()> &keepGoing)
{
    QByteArray record;
    // The record is emptied between calls because readRecord appends fragments to it and counts
    // what it already holds towards the size limit.
    while (keepGoing() && readRecord(&record, keepGoing) && answer(record))
        record.clear();
    m_link.close();
}

// Puts one record together from its fragments. Marks 0x00000064 and then 0x80000014 give 100 + 20
// = 120 bytes and end the record. False means the connection should end: the record is too long or
// too slow, the link has closed, or keepGoing no longer holds.
bool Vxi11Connection::readRecord(QByteArray *record, const std::function<bool()> &keepGoing)
{
    // The zero time point means that no record has been seen to begin. It is set once for the
    // whole record and not per fragment, so many small fragments cannot stretch the limit.
    AdapterLink::Clock::time_point begun{};
    for (;;) {
        if (m_buffer.size() >= 4) {
            const quint32 header = qFromBigEndian<quint32>(m_buffer.constData());
            const qsizetype length = static_cast<qsizetype>(header & ~kLastFragment);
            // Tested as soon as the mark is in, before the fragment's bytes are waited for, so a
            // huge announced length is refused without buffering it.
            if (record->size() + length > static_cast<qsizetype>(Vxi11Calls::kMaxRecordBytes))
                return false;
            if (m_buffer.size() >= 4 + length) {
                record->append(m_buffer.constData() + 4, length);
                m_buffer.remove(0, 4 + length);
                if (header & kLastFragment)
                    return true;
                continue;
            }
        }
        // A record begun must be finished in time; an idle connection waits as long as the gateway runs.
        if (!m_buffer.isEmpty() || !record->isEmpty()) {
            if (begun == AdapterLink::Clock::time_point{})
                begun = AdapterLink::Clock::now();
            else if (AdapterLink::Clock::now() - begun > std::chrono::duration<double>(kRecordSeconds))
                return false;
        }
        // A false return with the link still open is just a slice that ran out, and the loop goes
        // round again.
        if (!m_link.readSome(&m_buffer, AdapterLink::after(kSliceSeconds), kReadPiece)
            && (!m_link.isOpen() || !keepGoing()))
            return false;
    }
}

// The XDR stream reads straight from record's memory, so record must stay alive and unchanged
// until the dispatcher returns.
bool Vxi11Connection::answer(QByteArray &record)
{
    XDR in;
    xdrmem_create(&in, record.data(), static_cast<u_int>(record.size()), XDR_DECODE);
    rpc_msg call{};
    char credentials[MAX_AUTH_BYTES];
    char verifier[MAX_AUTH_BYTES];
    // With buffers supplied, xdr_callmsg decodes the credentials into them instead of allocating,
    // and nothing is left to free. Their contents are not looked at.
    call.rm_call.cb_cred.oa_base = credentials;
    call.rm_call.cb_verf.oa_base = verifier;
    if (!xdr_callmsg(&in, &call) || call.rm_direction != CALL || call.rm_call.cb_rpcvers != 2)
        return false;
    // The channel decides which program is served: a core call on the abort channel gets
    // PROG_UNAVAIL, and so does an abort call on the core channel. The connection goes on after
    // such a reply.
    const unsigned long program = m_abortChannel ? DEVICE_ASYNC : DEVICE_CORE;
    if (call.rm_call.cb_prog != program)
        return reply(call.rm_xid, PROG_UNAVAIL);
    if (call.rm_call.cb_vers != 1)
        return reply(call.rm_xid, PROG_MISMATCH);
    return m_abortChannel ? dispatchAbort(call.rm_call.cb_proc, &in, call.rm_xid)
                          : dispatchCore(call.rm_call.cb_proc, &in, call.rm_xid);
}

// Runs one procedure: decode the arguments, let the handler fill the result, encode and send it.
// Failures of the gateway's own travel in the result's error field under SUCCESS; GARBAGE_ARGS is
// kept for arguments that do not decode.
template <typename In, typename Out, typename Decode, typename Encode, typename Handler>
bool Vxi11Connection::serve(XDR *in, unsigned xid, Decode decode, Encode encode, Handler handler)
{
    In arguments{};
    if (!decode(in, &arguments)) {
        // A decode that fails halfway may already have allocated a string or byte block. Because
        // arguments starts zeroed, xdr_free releases what was allocated and skips the null
        // pointers.
        xdr_free(reinterpret_cast<xdrproc_t>(decode), reinterpret_cast<char *>(&arguments));
        return reply(xid, GARBAGE_ARGS);
    }
    Out result{};
    handler(arguments, result);
    xdr_free(reinterpret_cast<xdrproc_t>(decode), reinterpret_cast<char *>(&arguments));
    const bool sent = reply(xid, SUCCESS, reinterpret_cast<XdrCoder>(encode), &result);
    // Freed after the reply is encoded, as the encoder reads from it. This pass also releases the
    // blocks that copied made for read and docmd.
    xdr_free(reinterpret_cast<xdrproc_t>(encode), reinterpret_cast<char *>(&result));
    return sent;
}

bool Vxi11Connection::dispatchCore(unsigned long procedure, XDR *in, unsigned xid)
{
    Vxi11Calls &s = m_server;
    const int c = m_connection;
    switch (procedure) {
    case NULLPROC:
        return reply(xid, SUCCESS, noArguments, nullptr);
    case create_link:
        return serve<Create_LinkParms, Create_LinkResp>(in, xid, decodeCreateLink, xdr_Create_LinkResp,
            [&](Create_LinkParms &p, Create_LinkResp &r) {
                // The handler runs with createLink having set r.lid to 0 on failure, so the client
                // sees no usable link beside an error. The other two fields are filled in either
                // case.
                r.error = s.createLink(c, QByteArray(p.device ? p.device : ""), p.lockDevice != 0, p.lock_timeout, &r.lid);
                r.abortPort = s.abortPort();
                r.maxRecvSize = Vxi11Calls::kMaxWriteBytes;
            });
    case device_write:
        return serve<Device_WriteParms, Device_WriteResp>(in, xid, decodeWrite, xdr_Device_WriteResp,
            [&](Device_WriteParms &p, Device_WriteResp &r) {
                r.error = s.write(c, p.lid, {p.flags, p.lock_timeout, p.io_timeout}, bytesOf(p.data.data_val, p.data.data_len), &r.size);
            });
    case device_read:
        return serve<Device_ReadParms, Device_ReadResp>(in, xid, xdr_Device_ReadParms, xdr_Device_ReadResp,
            [&](Device_ReadParms &p, Device_ReadResp &r) {
                QByteArray data;
                // The client's character counts only when its flag is set; otherwise the field may
                // hold anything and zero is passed.
                const char term = (p.flags & kFlagTermChar) ? p.termChar : '\0';
                r.error = s.read(c, p.lid, {p.flags, p.lock_timeout, p.io_timeout}, p.requestSize, term, &data, &r.reason);
                r.data.data_len = static_cast<u_int>(data.size());
                r.data.data_val = copied(data);
            });
    case device_readstb:
        return serve<Device_GenericParms, Device_ReadStbResp>(in, xid, xdr_Device_GenericParms, xdr_Device_ReadStbResp,
            [&](Device_GenericParms &p, Device_ReadStbResp &r) {
                unsigned char status = 0;
                r.error = s.readStatus(c, p.lid, accessOf(p), &status);
                r.stb = status;
            });
    case device_trigger:
    case device_clear:
    case device_remote:
    case device_local: {
        using Call = long (Vxi11Calls::*)(int, long, const Vxi11Calls::Access &);
        // These four procedures share argument and result types, so one handler serves them
        // through a member pointer chosen here.
        const Call call = procedure == device_trigger ? &Vxi11Calls::trigger
                          : procedure == device_clear ? &Vxi11Calls::clear
                          : procedure == device_remote ? &Vxi11Calls::remote
                                                       : &Vxi11Calls::local;
        return serve<Device_GenericParms, Device_Error>(in, xid, xdr_Device_GenericParms, xdr_Device_Error,
            [&](Device_GenericParms &p, Device_Error &r) { r.error = (s.*call)(c, p.lid, accessOf(p)); });
    }
    case device_lock:
        return serve<Device_LockParms, Device_Error>(in, xid, xdr_Device_LockParms, xdr_Device_Error,
            [&](Device_LockParms &p, Device_Error &r) { r.error = s.lock(c, p.lid, {p.flags, p.lock_timeout, 0}); });
    // Both take a bare link id as their argument, so the handler tells them apart by the procedure
    // number.
    case device_unlock:
    case destroy_link:
        return serve<Device_Link, Device_Error>(in, xid, xdr_Device_Link, xdr_Device_Error,
            [&](Device_Link &lid, Device_Error &r) {
                r.error = procedure == device_unlock ? s.unlock(c, lid) : s.destroyLink(c, lid);
            });
    case device_enable_srq:
        return serve<Device_EnableSrqParms, Device_Error>(in, xid, xdr_Device_EnableSrqParms, xdr_Device_Error,
            [&](Device_EnableSrqParms &p, Device_Error &r) {
                r.error = s.enableSrq(c, p.lid, p.enable != 0, bytesOf(p.handle.handle_val, p.handle.handle_len));
            });
    case device_docmd:
        return serve<Device_DocmdParms, Device_DocmdResp>(in, xid, decodeDocmd, xdr_Device_DocmdResp,
            [&](Device_DocmdParms &p, Device_DocmdResp &r) {
                QByteArray answer;
                r.error = s.docmd(c, p.lid, {p.flags, p.lock_timeout, p.io_timeout}, p.cmd,
                                  bytesOf(p.data_in.data_in_val, p.data_in.data_in_len), &answer);
                r.data_out.data_out_len = static_cast<u_int>(answer.size());
                r.data_out.data_out_val = copied(answer);
            });
    case create_intr_chan:
        return serve<Device_RemoteFunc, Device_Error>(in, xid, xdr_Device_RemoteFunc, xdr_Device_Error,
            [&](Device_RemoteFunc &p, Device_Error &r) {
                // The decoder stores whatever number the client sent into the enumeration: read it as
                // the number it is, so a value outside the enumeration is simply not TCP.
                static_assert(sizeof p.progFamily == sizeof(int));
                int family = 0;
                std::memcpy(&family, &p.progFamily, sizeof family);
                r.error = s.createInterruptChannel(c, p.hostPort, family == DEVICE_TCP);
            });
    case destroy_intr_chan:
        // The procedure has no arguments; the char is a placeholder that noArguments leaves at
        // zero.
        return serve<char, Device_Error>(in, xid, noArguments, xdr_Device_Error,
            [&](char &, Device_Error &r) { r.error = s.destroyInterruptChannel(c); });
    default:
        return reply(xid, PROC_UNAVAIL);
    }
}

// The link id goes to the gateway without a connection number, because the link was created on the
// core channel, which is a different connection from this one.
bool Vxi11Connection::dispatchAbort(unsigned long procedure, XDR *in, unsigned xid)
{
    if (procedure == NULLPROC)
        return reply(xid, SUCCESS, noArguments, nullptr);
    if (procedure != device_abort)
        return reply(xid, PROC_UNAVAIL);
    return serve<Device_Link, Device_Error>(in, xid, xdr_Device_Link, xdr_Device_Error,
        [this](Device_Link &lid, Device_Error &r) { r.error = m_server.abort(lid); });
}

// Sends an accepted reply with the given status. Results are encoded for SUCCESS only, and a null
// encode then means an empty body. False means it could not be encoded or written, and the
// connection ends.
bool Vxi11Connection::reply(unsigned xid, int acceptStatus, XdrCoder encode, void *result)
{
    rpc_msg message{};
    message.rm_xid = xid;
    message.rm_direction = REPLY;
    message.rm_reply.rp_stat = MSG_ACCEPTED;
    message.acpted_rply.ar_verf = _null_auth;
    message.acpted_rply.ar_stat = static_cast<accept_stat>(acceptStatus);
    if (acceptStatus == SUCCESS) {
        message.acpted_rply.ar_results.where = static_cast<caddr_t>(result);
        message.acpted_rply.ar_results.proc = reinterpret_cast<xdrproc_t>(encode ? encode : noArguments);
    } else if (acceptStatus == PROG_MISMATCH) {
        message.acpted_rply.ar_vers.low = 1;
        message.acpted_rply.ar_vers.high = 1;
    }
    // xdr_sizeof runs the encoder once without storing, so the buffer fits the results whatever
    // their length.
    const u_long size = xdr_sizeof(reinterpret_cast<xdrproc_t>(xdr_replymsg), &message);
    QByteArray record(static_cast<qsizetype>(size + 4), '\0');
    XDR out;
    xdrmem_create(&out, record.data() + 4, static_cast<u_int>(size), XDR_ENCODE);
    if (!xdr_replymsg(&out, &message))
        return false;
    // The whole reply goes out as one last fragment. A reply without results has six words, 24
    // bytes, so its mark is 0x80000018 and 28 bytes are sent.
    qToBigEndian<quint32>(static_cast<quint32>(xdr_getpos(&out)) | kLastFragment, record.data());
    record.truncate(static_cast<qsizetype>(xdr_getpos(&out)) + 4);
    return m_link.writeAll(record, AdapterLink::after(kReplySeconds));
}

// Call header and arguments must fit in 512 bytes together, otherwise an empty array is returned.
// The header with null credentials takes 40 bytes; a 40-byte handle with its length word adds 44,
// giving the mark 0x80000054 and a record of 88 bytes. encode must not be null.
QByteArray Vxi11Connection::callRecord(unsigned xid, unsigned long program, unsigned long version,
                                       unsigned long procedure, XdrCoder encode, void *arguments)
{
    rpc_msg message{};
    message.rm_xid = xid;
    message.rm_direction = CALL;
    message.rm_call.cb_rpcvers = 2;
    message.rm_call.cb_prog = program;
    message.rm_call.cb_vers = version;
    message.rm_call.cb_proc = procedure;
    message.rm_call.cb_cred = _null_auth;
    message.rm_call.cb_verf = _null_auth;
    QByteArray record(4 + 512, '\0');
    XDR out;
    xdrmem_create(&out, record.data() + 4, 512, XDR_ENCODE);
    if (!xdr_callmsg(&out, &message) || !encode(&out, arguments))
        return {};
    qToBigEndian<quint32>(static_cast<quint32>(xdr_getpos(&out)) | kLastFragment, record.data());
    record.truncate(static_cast<qsizetype>(xdr_getpos(&out)) + 4);
    return record;
}
