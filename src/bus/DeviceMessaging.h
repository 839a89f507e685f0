#pragma once

#include <QString>

class Station;

// The one layer through which commands reach an instrument and replies come back.

// Sends one command whole; EOI goes with the last byte.
void DevWrite(Station &station, int device, const QString &command);
// Reads one complete response in 512-byte pieces; "" on failure.
QString DevRead(Station &station, int device);
// Write, short pause, read; "" without reading when the write failed and the operator went on.
QString DevQuery(Station &station, int device, const QString &query);
// Waits until the oscilloscope has completed all pending operations.
void DevWaitOpc(Station &station, int timeoutCode);
// Waits a number of seconds while window events run.
void Pause(Station &station, float seconds);
// A handle of 0 is fatal.
void CheckDevice(Station &station, int device);
// Reports an error of the driver call just made.
void GpibCheck(Station &station);
QString GpibErrorText(int errorCode);
