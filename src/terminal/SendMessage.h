#pragma once

#include <QString>

class Terminal;

// "&Send", the incoming box, the help text and "&Id All".

// The text written for a typed query: the first "??" removed.
QString QueryCommand(const QString &text);
// The built-in help text, each line ended by CR LF.
QString HelpText();
// A received text as incoming-box lines: two-digit address, ": ", up to 50 characters, CR LF.
QString IncomingBlock(int address, const QString &text);

void SendMessage(Terminal &t);
// Puts a received text on top of the incoming box, within the box's 32768 characters.
void PrintMessageList(Terminal &t, const QString &text);
// "&Help": shows the help text through "&Send", then locks the outgoing box until "&Clear".
void ShowHelp(Terminal &t);
void IdAll(Terminal &t);
