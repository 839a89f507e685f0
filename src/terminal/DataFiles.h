#pragma once

#include <QString>

class Terminal;

// The incoming box's clearing and the data files: capture of replies, showing a file, sending one.

void ClearIncoming(Terminal &t);
void AutoClear(Terminal &t);
void SendToFile(Terminal &t);
void SendtoFileOnce(Terminal &t);
void DisplayFile(Terminal &t);
void SendToDevice(Terminal &t);
// The capture branch of "&Send": the reply to command goes into a chosen file. False when the
// operator declined the warning or cancelled the dialog.
bool CaptureReply(Terminal &t, const QString &command);
