/*
 * Finds out from a device's serial-poll byte whether it refused a command. ApplySyntaxMethod
 * stores a method for the selected slot and prepares the device, PreSendClear drains old status
 * before a send, and CheckSyntax polls after the write. A rejection starts the blinking label and
 * raises GpibErrorFlag, which the sending code tests before reading a reply.
 */
#include "terminal/SyntaxCheck.h"

#include "bus/DeviceMessaging.h"
#include "bus/GpibConstants.h"
#include "station/GpibDriver.h"
#include "station/Station.h"
#include "terminal/Terminal.h"
#include "station/BusState.h"

#include <QByteArray>

namespace {

constexpr int kBoard = 0;
constexpr int kClearPolls = 25;
constexpr int kBlinkTicks = 7;

// The status bytes that mean "rejected", per method.
struct ErrorBytes
{
    int method;
    int bytes[2];
};
constexpr ErrorBytes kErrorBytes[] = {
    {SyntaxMethods::kSerialPoll, {97, 113}},
    {SyntaxMethods::kStatusRegisters, {96, 112}},
};

void plainWrite(GpibDriver &driver, int device, const char *text)
{
    const QByteArray bytes(text);
    driver.ibwrt(device, bytes.constData(), static_cast<long>(bytes.size()));
}

} // namespace

bool IsSyntaxError(int method, int statusByte)
{
    // The same byte can differ in meaning: 113 is an error for kSerialPoll but not for
    // kStatusRegisters. A method without a row, such as kNone, reports no error.
    for (const ErrorBytes &entry : kErrorBytes)
        if (entry.method == method)
            return statusByte == entry.bytes[0] || statusByte == entry.bytes[1];
    return false;
}

void OpenSyntaxCheck(Terminal &t)
{
    TerminalState &s = t.state();
    // Slot 0 means no selection, and ApplySyntaxMethod would index button -1 with it.
    if (s.SelectedSlot < 1 || s.SelectedSlot >= TerminalState::kSlots)
        return;
    const QString caption = QStringLiteral(" Syntax Checking for device at address") + QStringLiteral(" %1 ").arg(s.SelectedAddress);
    ApplySyntaxMethod(t, t.view().SyntaxCheckForm(caption, t.slotMethod()));
    t.focusOutgoing();
}

void AddressDoubleClick(Terminal &t, int k)
{
    t.AddressClick(k);
    // AddressClick ignores a button without a device, so the dialog opens only if the selection
    // really is this button's slot.
    if (t.state().SelectedSlot == k + 1)
        OpenSyntaxCheck(t);
}

void ApplySyntaxMethod(Terminal &t, int method)
{
    TerminalState &s = t.state();
    if (method == SyntaxMethods::kStatusRegisters) {
        GpibDriver &driver = t.station().driver();
        driver.DevClear(kBoard, s.SelectedAddress);
        for (const char *setup : {"DESE 32", "*ESE 32", "*SRE 48"})
            plainWrite(driver, s.TermDevice, setup);
    }
    s.SyntaxMethod[static_cast<size_t>(s.SelectedSlot)] = static_cast<int16_t>(method);
    // Methods are indexed by slot from 1, buttons from 0: slot 3 colours button 2.
    t.controls().addressBlue[static_cast<size_t>(s.SelectedSlot - 1)] = method != SyntaxMethods::kNone;
    t.refresh();
}

void PreSendClear(Terminal &t)
{
    const int method = t.slotMethod();
    if (method == SyntaxMethods::kNone)
        return;
    GpibDriver &driver = t.station().driver();
    const int device = t.state().TermDevice;
    if (method == SyntaxMethods::kStatusRegisters)
        plainWrite(driver, device, "*CLS");
    // The limit keeps a device whose byte stays nonzero from holding up the send forever.
    for (int i = 0; i < kClearPolls; ++i) {
        char statusByte = 0;
        driver.ibrsp(device, &statusByte);
        if (statusByte == 0)
            break;
    }
}

void CheckSyntax(Terminal &t, int device)
{
    Station &station = t.station();
    CheckDevice(station, device);
    GpibDriver &driver = station.driver();
    int saved = 0;
    // ibwait is bounded by the device's own time-out, so that is lowered for the wait and put back
    // before the poll.
    driver.ibask(device, Gpib::IbaTMO, &saved);
    if (saved != Gpib::T300ms)
        driver.ibtmo(device, Gpib::T300ms);
    driver.ibwait(device, Gpib::WaitServiceMask);
    if (saved != Gpib::T300ms)
        driver.ibtmo(device, saved);
    char statusByte = 0;
    driver.ibrsp(device, &statusByte);
    if (IsSyntaxError(t.slotMethod(), static_cast<uint8_t>(statusByte))) {
        ShowSyntaxErrorMessage(t);
        station.bus.GpibErrorFlag = true;
    }
}

void ShowSyntaxErrorMessage(Terminal &t)
{
    t.controls().timerEnabled = true;
    t.refresh();
}

void BlinkTick(Terminal &t)
{
    TerminalControls &c = t.controls();
    int &count = t.state().BlinkCount;
    ++count;
    c.syntaxErrorVisible = !c.syntaxErrorVisible;
    // The seventh tick ends the blinking and leaves the label visible, whichever state it started
    // from.
    if (count >= kBlinkTicks) {
        count = 0;
        c.timerEnabled = false;
        c.syntaxErrorVisible = true;
    }
    t.refresh();
}
