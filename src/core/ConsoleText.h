#pragma once

#include <QString>

// Text from an instrument (error-log entries, replies, identification) as it may go to a person's
// terminal: control characters other than TAB and LF, and DEL, are written visibly as \xHH, so that
// an escape sequence in the text cannot clear the screen or retitle the window. Files keep the bytes.
QString ConsoleText(const QString &text);
