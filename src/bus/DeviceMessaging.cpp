/*
 * Sends text commands to an instrument, reads the replies and turns driver errors into message
 * boxes. DevQuery chains DevWrite, a short Pause and DevRead, while DevWaitOpc does its own small
 * read on the oscilloscope. GpibCheck looks at the status of the latest driver call, so it must
 * run before another call replaces that status. It leaves GpibErrorFlag set after an error, and
 * DevWrite clears the flag before each command.
 */
#include "bus/DeviceMessaging.h"

#include "bus/GpibConstants.h"
#include "station/GpibDriver.h"
#include "bus/ReplyText.h"
#include "core/Clock.h"
#include "station/EndProgram.h"
#include "core/Format.h"
#include "station/MessageBoxApi.h"
#include "core/MessageFlags.h"
#include "station/Station.h"
#include "station/BusState.h"
#include "station/ScopeState.h"
#include "station/TestState.h"

#include <QByteArray>

#include <array>

namespace {

constexpr int kChunk = 512;
constexpr int kOpcReplyBytes = 5;
constexpr int kReadTimeoutCode = Gpib::T10s;

QByteArray toBus(const QString &text)
{
    return text.toLatin1();
}

// Trims spaces, then the line end the way the instruments send it.
QString cleanReply(const QByteArray &raw)
{
    QByteArrayView bytes = TrimSpaces(raw);
    auto isLineEnd = [](char c) { return c == '\n' || c == '\r'; };
    // For "1.5\r\n" the byte before the last is a line end, so the \n goes here and the \r in the
    // loop below. A single other character after a line end is dropped the same way.
    if (bytes.size() >= 2 && isLineEnd(bytes[bytes.size() - 2]))
        bytes.chop(1);
    for (int i = 0; i < 2 && !bytes.isEmpty() && isLineEnd(bytes.back()); ++i)
        bytes.chop(1);
    return QString::fromLatin1(bytes);
}

int currentTimeout(GpibDriver &driver, int device)
{
    int code = 0;
    driver.ibask(device, Gpib::IbaTMO, &code);
    return code;
}

} // namespace

void CheckDevice(Station &station, int device)
{
    if (device != 0)
        return;
    ShowMessage(station, QStringLiteral("Device not configured.\n\nCorrect problem and restart."),
                MessageFlags::Critical, QStringLiteral("Device Error"));
    EndProgram(station);
}

void GpibCheck(Station &station)
{
    GpibDriver &driver = station.driver();
    if (!(driver.ThreadIbsta() & Gpib::ERR))
        return;
    if (driver.busLost()) {
        // The back end has said once what was lost: the test ends here, as at a limit of the bench,
        // rather than with a GPIB error box for every later call.
        station.bus.GpibErrorFlag = true;
        station.tests.TestAborted = true;
        return;
    }
    const int code = driver.ThreadIberr();
    ++station.bus.FailedCalls;
    const QString title = QStringLiteral("GPIB ERROR #") + NumberText(static_cast<float>(code));
    const QString text = GpibErrorText(code) + QStringLiteral("\nSelect OK to continue or Cancel to terminate program.");
    if (ShowMessage(station, text, MessageFlags::OkCancel | MessageFlags::Exclamation, title) == MessageFlags::Cancel)
        EndProgram(station);
    // Reached once the operator has chosen to continue; DevQuery tests the flag to skip its read.
    station.bus.GpibErrorFlag = true;
}

QString GpibErrorText(int errorCode)
{
    struct Entry
    {
        int code;
        const char *text;
    };
    static constexpr std::array<Entry, 15> kTexts{{
        {0, "Operating system error."},
        {1, "Function requires GPIB board to be CIC."},
        {2, "No listener on write function."},
        {3, "GPIB board not addressed correctly."},
        {4, "Invalid argument to function call."},
        {5, "GPIB board not system controller as required."},
        {6, "I/O operation aborted - timeout."},
        {7, "Non-existent GPIB board."},
        {10, "Asynchronous I/O in progress."},
        {11, "No capability for operation."},
        {12, "File system error."},
        {14, "GPIB bus eror."},
        {15, "Serial poll status queue owerflow."},
        {16, "SRQ stuck in on position."},
        {20, "Table problem."},
    }};
    for (const auto &entry : kTexts)
        if (entry.code == errorCode)
            return QString::fromLatin1(entry.text);
    return QStringLiteral("Unknown error.");
}

void DevWrite(Station &station, int device, const QString &command)
{
    StopWhenAsked(station);
    station.bus.GpibErrorFlag = false;
    CheckDevice(station, device);
    const QByteArray bytes = toBus(command);
    station.driver().ibwrt(device, bytes.constData(), static_cast<long>(bytes.size()));
    GpibCheck(station);
}

// Reads under a 10 s time-out and puts a different former one back after success and failure
// alike. Pieces are gathered until the driver reports END, so a reply of 700 bytes takes two
// passes. TIMO or ERR discards the pieces already read.
QString DevRead(Station &station, int device)
{
    CheckDevice(station, device);
    GpibDriver &driver = station.driver();
    const int savedTimeout = currentTimeout(driver, device);
    if (savedTimeout != kReadTimeoutCode)
        driver.ibtmo(device, kReadTimeoutCode);

    QByteArray result;
    int chunks = 0;
    bool failed = false;
    char buffer[kChunk];
    for (;;) {
        // The whole buffer is appended whatever count was read, so the unused places must hold
        // spaces that cleanReply can trim. Without the refill, bytes of the previous piece would
        // follow the reply.
        std::fill(std::begin(buffer), std::end(buffer), ' ');
        driver.ibwait(device, Gpib::WaitReadMask);
        const int status = driver.ibrd(device, buffer, kChunk);
        if (status & (Gpib::TIMO | Gpib::ERR)) {
            failed = true;
            break;
        }
        result.append(buffer, kChunk);
        ++chunks;
        if (status & Gpib::END)
            break;
    }

    if (savedTimeout != kReadTimeoutCode)
        driver.ibtmo(device, savedTimeout);

    if (failed || chunks == 0) {
        ++station.bus.FailedCalls;
        ShowMessage(station, QStringLiteral("Read cycle failed\nOperation aborted."), MessageFlags::Exclamation,
                    QStringLiteral("I/O Error"));
        return {};
    }
    return cleanReply(result);
}

QString DevQuery(Station &station, int device, const QString &query)
{
    CheckDevice(station, device);
    DevWrite(station, device, query);
    Pause(station, 0.1f);
    // DevWrite cleared the flag at its start, so a flag set here belongs to this query. Reading
    // now would wait for a reply nobody asked for.
    if (station.bus.GpibErrorFlag)
        return {};
    return DevRead(station, device);
}

// An instrument answers *OPC? only when its operations are complete, so the blocking read is the
// wait itself and the reply is dropped. timeoutCode bounds the read, and a code outside 0 to 17
// ends the program.
void DevWaitOpc(Station &station, int timeoutCode)
{
    if (timeoutCode < 0 || timeoutCode > Gpib::MaxTimeoutCode)
        EndProgram(station);
    const int scope = station.scope.ScopeDevice;
    CheckDevice(station, scope);
    GpibDriver &driver = station.driver();
    const int savedTimeout = currentTimeout(driver, scope);
    driver.ibtmo(scope, timeoutCode);
    DevWrite(station, scope, QStringLiteral("*OPC?"));
    char buffer[kOpcReplyBytes];
    std::fill(std::begin(buffer), std::end(buffer), ' ');
    driver.ibrd(scope, buffer, kOpcReplyBytes);
    GpibCheck(station);
    driver.ibtmo(scope, savedTimeout);
}

void Pause(Station &station, float seconds)
{
    StopWhenAsked(station);
    if (seconds <= 0)
        return;
    station.clock().wait(static_cast<double>(seconds));
    // Checked again so that a stop asked for during the wait takes effect before the caller goes
    // on.
    StopWhenAsked(station);
}
