#pragma once

#include <initializer_list>

class GpibDriver;

// The first calls a run makes of a bus back end, for the targets that fuzz what a back end reads: a
// listener search over the addresses given, a device handle at address 1 with the time-out code, a
// query written and its reply read whole and then in an 8-byte piece. A read's count beyond the
// caller's buffer breaks the rule every back end keeps. Returns the device handle.
int DriveFirstCalls(GpibDriver &driver, std::initializer_list<int> listeners, int timeoutCode);

// The rule of every read: the count the back end reports lies within the buffer it was given.
void CheckReadCount(const GpibDriver &driver, long asked);
