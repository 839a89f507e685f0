/*
 * Lists the devices listening on the GPIB board and gives the program a handle for each instrument
 * it searches for. InitBus has to run first: it fills ListenerList and FreeListeners, which hold
 * their count in element 0 and addresses from element 1. FindDevice then points one scratch handle
 * at each unclaimed address in turn and compares the reply to an identification query. On a match
 * that handle becomes the instrument's own, stored under the same index as its address and reply.
 */
#include "bus/BusStartup.h"

#include "bus/DeviceMessaging.h"
#include "bus/GpibConstants.h"
#include "core/MessageFlags.h"
#include "station/GpibDriver.h"
#include "bus/ReplyText.h"
#include "station/EndProgram.h"
#include "core/Format.h"
#include "station/MessageBoxApi.h"
#include "station/Station.h"
#include "station/BusState.h"

#include <QByteArray>

#include <algorithm>
#include <array>

namespace {

constexpr int kBoard = 0;
constexpr int kMaxListeners = 14;
constexpr int kIdBufferSize = 256;
constexpr int kScratchTimeout = Gpib::T1s;

// The markers of a search, taken off its texts in their fixed order.
struct SearchRequest
{
    QString idQuery;
    QString expected;
    bool noClear = false;
    bool notFatal = false;
    bool optional = false;
    bool waitFirst = false;
    bool exact = false;
};

bool takeLeading(QString &text, QChar marker)
{
    if (!text.startsWith(marker))
        return false;
    text.remove(0, 1);
    return true;
}

bool takeTrailing(QString &text, QChar marker)
{
    if (!text.endsWith(marker))
        return false;
    text.chop(1);
    return true;
}

// The leading '!' of the expected text is taken before '?', so "!?ABC!" gives optional, waitFirst
// and exact with "ABC" left, while "?!ABC" gives only waitFirst and searches for "!ABC".
SearchRequest parseMarkers(QString idQuery, QString expected)
{
    SearchRequest r;
    r.noClear = takeLeading(idQuery, QLatin1Char('!'));
    r.notFatal = takeTrailing(idQuery, QLatin1Char('!'));
    r.optional = takeLeading(expected, QLatin1Char('!'));
    r.waitFirst = takeLeading(expected, QLatin1Char('?'));
    r.exact = takeTrailing(expected, QLatin1Char('!'));
    r.idQuery = idQuery;
    r.expected = expected;
    return r;
}

// A search without a match leaves ScratchPending set, so the next one reuses the open handle.
// Address 1 is only a starting value: ibpad sets the real one before each use.
void ensureScratchHandle(Station &station)
{
    if (station.bus.ScratchPending)
        return;
    station.bus.ScratchDevice =
        static_cast<int16_t>(station.driver().ibdev(kBoard, 1, 0, kScratchTimeout, 1, 0));
    station.bus.ScratchPending = true;
}

// The scratch handle becomes the found device's handle; the next search opens a new one.
int handOver(Station &station, int slot)
{
    BusState &bus = station.bus;
    const int device = bus.ScratchDevice;
    bus.ListenerDevices[static_cast<size_t>(slot)] = static_cast<int16_t>(device);
    // Searching uses the one-second timeout, which keeps silent addresses short; from here on the
    // instrument has the station's own timeout.
    station.driver().ibtmo(device, bus.GpibTimeout);
    bus.ScratchPending = false;
    return device;
}

// Reply to an identification query: trimmed of spaces, then one LF, then one CR.
QString cleanIdReply(const char *buffer)
{
    // The order matters: "ABC", CR, LF and padding spaces lose the spaces first, then the LF, and
    // only then does the CR stand at the end to be removed.
    QByteArrayView bytes = TrimSpaces(QByteArrayView(buffer, kIdBufferSize));
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromLatin1(bytes);
}

// Asks one address for its identification. The status byte of the serial poll is read but not used
// in the comparison.
QString probe(Station &station, int address, const SearchRequest &r)
{
    GpibDriver &driver = station.driver();
    const int scratch = station.bus.ScratchDevice;
    driver.ibpad(scratch, address);
    if (!r.noClear)
        driver.ibclr(scratch);
    char statusByte = 0;
    driver.ibrsp(scratch, &statusByte);
    if (r.waitFirst)
        Pause(station, 0.1f);
    const QByteArray query = r.idQuery.toLatin1();
    driver.ibwrt(scratch, query.constData(), static_cast<long>(query.size()));
    std::array<char, kIdBufferSize> buffer;
    // Spaces fill whatever the reply does not cover, so trimming removes the unused tail and an
    // address that sends nothing yields an empty reply.
    buffer.fill(' ');
    driver.ibrd(scratch, buffer.data(), kIdBufferSize);
    const QString reply = cleanIdReply(buffer.data());
    // The status tested here is that of the read, the last driver call. This clear is sent even
    // when the search asked for none beforehand.
    if (driver.ThreadIbsta() & Gpib::ERR)
        driver.ibclr(scratch);
    return reply;
}

// Only the exact form is case-sensitive. Without it, an empty expected text matches whatever comes
// back, even an empty reply.
bool matches(const QString &reply, const SearchRequest &r)
{
    return r.exact ? reply == r.expected : reply.contains(r.expected, Qt::CaseInsensitive);
}

// Serves a search without a query: polls each listener once, then opens the first one.
// FreeListeners stays untouched, so later searches can still claim that address.
int firstListener(Station &station)
{
    BusState &bus = station.bus;
    GpibDriver &driver = station.driver();
    const int scratch = bus.ScratchDevice;
    for (int i = 1; i <= bus.ListenerList[0]; ++i) {
        driver.ibpad(scratch, bus.ListenerList[static_cast<size_t>(i)]);
        char statusByte = 0;
        driver.ibrsp(scratch, &statusByte);
    }
    driver.ibpad(scratch, bus.ListenerList[1]);
    // Slot 1 may already hold an instrument's handle (the oscilloscope's); that one stays recorded.
    const int16_t recorded = bus.ListenerDevices[1];
    // handOver overwrites slot 1, so the earlier handle is saved before and restored after; the
    // caller still gets the new handle.
    const int device = handOver(station, 1);
    if (recorded != 0)
        bus.ListenerDevices[1] = recorded;
    GpibCheck(station);
    return device;
}

[[noreturn]] void notEnoughDevices(Station &station)
{
    ShowMessage(station,
                QStringLiteral("Can't find more than") + NumberText(station.bus.ListenerList[0])
                    + QStringLiteral(" device(s).\n\nCorrect problem and restart."),
                MessageFlags::Critical, QStringLiteral("Not enough devices on the bus"));
    EndProgram(station);
}

void reportNotFound(Station &station, const SearchRequest &r, const QString &replies)
{
    const QString text = QStringLiteral("ID Query: ") + r.idQuery + QStringLiteral("\n\nExpected Response: ")
                         + r.expected + QStringLiteral("\n\nReceived Response(s):\n") + replies
                         + QStringLiteral("\nCorrect the problem and re")
                         + (r.notFatal ? QStringLiteral("try. Program will continue.")
                                       : QStringLiteral("start. Program will end."));
    ShowMessage(station, text, MessageFlags::Critical,
                QStringLiteral("Expected Id-response from device not found") + QString(40, QLatin1Char(' ')));
    if (!r.notFatal)
        EndProgram(station);
}

// Codes other than EBUS and ETAB get no explanation of their own, only the number in the title.
[[noreturn]] void initializationError(Station &station, int code)
{
    QString text;
    if (code == Gpib::EBUS)
        text = QStringLiteral("No listeners found.");
    else if (code == Gpib::ETAB)
        text = QStringLiteral("Too many listeners found.\nMax 14 listeners allowed.");
    ShowMessage(station, text + QStringLiteral("\n\nCorrect problem and restart."), MessageFlags::Critical,
                QStringLiteral("Initialization Error") + NumberText(static_cast<float>(code)));
    EndProgram(station);
}

} // namespace

void InitBus(Station &station)
{
    BusState &bus = station.bus;
    bus.ListenerList.fill(0);
    bus.FreeListeners.fill(0);

    std::array<int16_t, 32> addresses{};
    for (int16_t a = 0; a <= 30; ++a)
        addresses[static_cast<size_t>(a)] = a;
    // FindLstn takes no length for its address list, so NOADDR must follow the 31 primary
    // addresses 0 to 30.
    addresses[31] = Gpib::NOADDR;

    GpibDriver &driver = station.driver();
    driver.SendIFC(kBoard);
    driver.ibsre(kBoard, 1);
    std::array<int16_t, BusState::kSlots> found{};
    driver.FindLstn(kBoard, addresses.data(), found.data(), BusState::kSlots);
    if (driver.ThreadIbsta() & Gpib::ERR)
        initializationError(station, driver.ThreadIberr());
    // The clamp keeps the loop below inside found, whatever count the driver reports.
    const long foundCount = std::clamp<long>(driver.ThreadIbcntl(), 0, BusState::kSlots);

    // The board may list its own address (NI-488.2) or not (linux-gpib): the devices are the other entries.
    int boardPad = 0;
    if (driver.ibask(kBoard, Gpib::IbaPAD, &boardPad) & Gpib::ERR)
        boardPad = 0;
    int16_t count = 0;
    // With the board at 0 and 0, 5 and 7 found, both lists become 2, 5, 7: the count, then the
    // devices without the board.
    for (long i = 0; i < foundCount; ++i) {
        const int16_t address = found[static_cast<size_t>(i)];
        if (address == boardPad)
            continue;
        // Tested before counting, so the fourteenth device is still accepted and a fifteenth ends
        // the program.
        if (count == kMaxListeners)
            initializationError(station, Gpib::ETAB);
        ++count;
        bus.ListenerList[static_cast<size_t>(count)] = address;
        bus.FreeListeners[static_cast<size_t>(count)] = address;
    }
    if (count == 0)
        initializationError(station, Gpib::EBUS);
    bus.ListenerList[0] = count;
    bus.FreeListeners[0] = count;
}

// Returns the device handle, or 0 when nothing matched and the search was optional or not fatal. A
// fatal search does not return without a match.
int FindDevice(Station &station, const QString &idQuery, const QString &expected)
{
    ensureScratchHandle(station);
    if (idQuery.isEmpty())
        return firstListener(station);

    const SearchRequest r = parseMarkers(idQuery, expected);
    BusState &bus = station.bus;
    // With no address left to ask, only the optional marker lets the program go on; notFatal is
    // not consulted here.
    if (bus.FreeListeners[0] == 0) {
        if (r.optional)
            return 0;
        notEnoughDevices(station);
    }

    QString replies;
    // Claimed entries become 0 and leave gaps, so the loop runs over the full listener count:
    // after 7 is claimed, 2, 5, 7 reads 1, 5, 0.
    for (int i = 1; i <= bus.ListenerList[0]; ++i) {
        const int16_t address = bus.FreeListeners[static_cast<size_t>(i)];
        if (address == 0)
            continue;
        const QString reply = probe(station, address, r);
        if (matches(reply, r)) {
            bus.FreeListeners[static_cast<size_t>(i)] = 0;
            --bus.FreeListeners[0];
            bus.ListenerReplies[static_cast<size_t>(i)] = reply;
            return handOver(station, i);
        }
        // The latest reply goes first, so the message lists them in reverse order of asking.
        replies.prepend(reply + QLatin1Char('\n'));
    }

    if (!r.optional)
        reportNotFound(station, r, replies);
    return 0;
}
