// The served gateway's interface link: device_docmd's commands (VXI-11.2 B.6) on the simulated bus.
#include "sim/Vxi11Server.h"

#include "sim/SimDevice.h"
#include "sim/SimulatedBus.h"

namespace {

// Address 31 stays out: added to kListenBase or kTalkBase it would give 0x3F or 0x5F, which are
// unlisten and untalk.
constexpr int kMaxPad = 30;
constexpr long kNoError = 0;
constexpr long kParameterError = 5;
constexpr long kNotSupported = 8;

constexpr long kDocmdSendCommand = 0x020000;
constexpr long kDocmdBusStatus = 0x020001;
constexpr long kDocmdAtnControl = 0x020002;
constexpr long kDocmdRenControl = 0x020003;
constexpr long kDocmdPassControl = 0x020004;
constexpr long kDocmdBusAddress = 0x02000A;
constexpr long kDocmdInterfaceClear = 0x020010;

// The bus commands sent with ATN (IEEE 488.1) that the simulated bus acts on or takes as they are.
constexpr unsigned char kGoToLocal = 0x01;
constexpr unsigned char kSelectedDeviceClear = 0x04;
constexpr unsigned char kGroupExecuteTrigger = 0x08;
constexpr unsigned char kTakeControl = 0x09;
constexpr unsigned char kDeviceClear = 0x14;
constexpr unsigned char kListenBase = 0x20;
constexpr unsigned char kUnlisten = 0x3F;
constexpr unsigned char kTalkBase = 0x40;
constexpr unsigned char kUntalk = 0x5F;

// A 16-bit argument or answer, in network order.
int valueOf(const QByteArray &in)
{
    // Going through unsigned char keeps a byte of 0x80 or more from sign-extending into the
    // result. Bytes 0x01 0x02 give 258; bytes after the second are ignored, and fewer than two
    // give -1, which no real argument can equal.
    return in.size() >= 2 ? (static_cast<unsigned char>(in[0]) << 8 | static_cast<unsigned char>(in[1])) : -1;
}

void answer(QByteArray *out, int v)
{
    out->append(static_cast<char>((v >> 8) & 0xFF));
    out->append(static_cast<char>(v & 0xFF));
}

} // namespace

// Runs with the bus held by the caller, since it changes both the simulated bus and the interface
// state kept beside it.
long Vxi11Server::interfaceCommand(long command, const QByteArray &in, QByteArray *out)
{
    const int value = valueOf(in);
    switch (command) {
    case kDocmdSendCommand:
        // A refusal part-way leaves the bytes before it carried out, and then nothing is echoed.
        if (const long refused = sendCommand(in))
            return refused;
        *out = in;
        return kNoError;
    case kDocmdBusStatus:
        return busStatus(value, out);
    case kDocmdAtnControl:
    case kDocmdRenControl:
        if (value < 0)
            return kParameterError;
        // ATN is only checked and echoed; REN also reaches the bus and is remembered for
        // busStatus.
        if (command == kDocmdRenControl) {
            m_bus.ibsre(0, value != 0);
            m_remoteEnable = value != 0;
        }
        answer(out, value);
        return kNoError;
    // A missing argument reads as -1, never the gateway's own address, so it is answered as not
    // supported.
    case kDocmdPassControl:
        // None of the simulated instruments can take control; the gateway keeps it.
        return value == m_busAddress ? kNoError : kNotSupported;
    case kDocmdBusAddress:
        // The range also keeps the shift by m_busAddress in busStatus within the listener mask.
        if (value < 0 || value > kMaxPad)
            return kParameterError;
        m_busAddress = value;
        answer(out, value);
        return kNoError;
    case kDocmdInterfaceClear:
        // Interface clear unaddresses talker and listeners but leaves remote enable and the
        // gateway's address as they were.
        m_bus.SendIFC(0);
        m_talker = -1;
        m_listeners = 0;
        return kNoError;
    default:
        return kNotSupported;
    }
}

long Vxi11Server::sendCommand(const QByteArray &bytes)
{
    for (const char c : bytes) {
        // The top bit is dropped before matching, so 0xA5 counts as 0x25, listen address 5.
        const auto command = static_cast<unsigned char>(c & 0x7F);
        if (command == kGroupExecuteTrigger || command == kTakeControl)
            return kNotSupported; // no trigger to act on, no instrument to take control
        if (command == kDeviceClear) {
            // Reaches every device present, addressed or not, whereas selected device clear goes
            // through the listener mask.
            for (int pad = 0; pad <= kMaxPad; ++pad)
                if (m_bus.deviceAt(pad))
                    m_bus.DevClear(0, pad);
        } else if (command == kSelectedDeviceClear) {
            forEachListener([this](int pad) { m_bus.DevClear(0, pad); });
        } else if (command == kGoToLocal) {
            forEachListener([this](int pad) {
                if (SimDevice *device = m_bus.deviceAt(pad))
                    device->goToLocal();
            });
        } else if (command == kUnlisten) {
            m_listeners = 0;
        } else if (command == kUntalk) {
            m_talker = -1;
        } else if (command >= kListenBase && command < kUnlisten) {
            // 0x25 sets bit 5. Listeners add up until unlisten or interface clear, while a new
            // talk address replaces the last talker.
            m_listeners |= 1u << (command - kListenBase);
        } else if (command >= kTalkBase && command < kUntalk) {
            m_talker = command - kTalkBase;
        }
    }
    // Bytes that match no branch, such as secondary addresses, are passed over without an error.
    return kNoError;
}

void Vxi11Server::forEachListener(const std::function<void(int pad)> &action)
{
    // The gateway may be addressed to listen itself, so its own address is skipped here, as are
    // addresses without a device.
    for (int pad = 0; pad <= kMaxPad; ++pad)
        if ((m_listeners & (1u << pad)) && pad != m_busAddress && m_bus.deviceAt(pad))
            action(pad);
}

long Vxi11Server::busStatus(int which, QByteArray *out)
{
    // 1 REN, 2 SRQ, 3 NDAC, 4 system controller, 5 controller in charge, 6 talker, 7 listener, 8 address.
    int status = 0;
    switch (which) {
    case 1:
        status = m_remoteEnable ? 1 : 0;
        break;
    case 2:
        // Stops at the first device requesting service, as the line is shared by all of them.
        for (int pad = 0; pad <= kMaxPad && !status; ++pad)
            if (SimDevice *device = m_bus.deviceAt(pad))
                status = device->requestingService() ? 1 : 0;
        break;
    case 3:
        break;
    case 4:
    case 5:
        status = 1;
        break;
    case 6:
        // With no talker m_talker is -1, which matches no bus address, so the answer is 0.
        status = m_talker == m_busAddress ? 1 : 0;
        break;
    case 7:
        status = (m_listeners & (1u << m_busAddress)) ? 1 : 0;
        break;
    case 8:
        status = m_busAddress;
        break;
    default:
        return kParameterError;
    }
    answer(out, status);
    return kNoError;
}
