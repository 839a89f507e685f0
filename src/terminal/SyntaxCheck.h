#pragma once

class Terminal;

// The check, right after each write, whether the selected device flagged a command error in its
// serial-poll status byte.

// The methods of a slot.
namespace SyntaxMethods {
constexpr int kNone = 0;
constexpr int kSerialPoll = -1;
constexpr int kStatusRegisters = 1;
} // namespace SyntaxMethods

// The status byte means the device rejected the command under that method.
bool IsSyntaxError(int method, int statusByte);
// The dialog for the selected device, and what "&Close" applies.
void OpenSyntaxCheck(Terminal &t);
// A double click on address button k (0..13): selects the device and opens its dialog.
void AddressDoubleClick(Terminal &t, int k);
void ApplySyntaxMethod(Terminal &t, int method);
// Before a send: "*CLS" for the status-registers method, then serial polls until the byte is 0.
void PreSendClear(Terminal &t);
// After a write: waits up to 300 ms for service, polls, and on a rejection blinks the label and
// sets GpibErrorFlag.
void CheckSyntax(Terminal &t, int device);
void ShowSyntaxErrorMessage(Terminal &t);
// One 200 ms tick of the blink timer.
void BlinkTick(Terminal &t);
