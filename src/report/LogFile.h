#pragma once

#include "station/Forms.h"
#include "station/TestState.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class Station;

// The verification log: a ".log" file of packed display lines and a ".tst" file of the nine verdicts,
// both named after the log, in the model's log folder.

// Packs a display line for the ".log" file: runs of three or more spaces become code 1 and a count
// character, then the frequent words become one-character codes.
QString PackLine(const QString &text);
// Expands a packed line back; characters that are not packing codes are kept as they are.
QString UnpackLine(const QString &text);

// The longest log name the log-file dialog takes.
constexpr int kLogFileNameLength = 18;
// The message the log-file dialog shows for a name it refuses, or "" for a name it takes.
QString CheckLogFileName(const QString &name);
// Upper case as the serial-number field shows it: letters whose capital is not in the log's
// 8-bit character set keep their case, so the header can be written as typed.
QString UpperCaseSerial(const QString &text);

// The eight header lines of a new log. An empty serial is replaced by underscores up to 72 characters,
// an empty operator or comment by 62 underscores.
QStringList LogHeaderLines(const QString &scopeModel, const QString &serial, bool idLabel,
                           const QString &logOperator, const QString &logComments, const QDateTime &now);

// The ".tst" text of the verdicts TestStatus(1..9): " 0  0 -1 ..." on one line, no line break.
QByteArray StatusFileText(const std::array<int, TestState::kTestCount + 1> &testStatus);
// The nine verdicts of a ".tst" text: its first nine numbers, separated by spaces, commas or line
// breaks ("1.0" reads as 1); nothing when there are fewer, or one is no number or no verdict (-1, 0, 1).
std::optional<std::array<int, TestState::kTestCount>> ParseStatusFile(const QByteArray &data);

// The folder of the connected model's logs (DataFolder + "/" + LogFolder).
QString LogFolderPath(const Station &station);

// Shows one line on the display and writes it to the open log. The caller hands in the frame's
// PrintScreen, so the log does not call up into the frame that calls it.
using DisplayLinePrinter = void (*)(Station &station, const QString &line);

// Menu "Create &New File"; the header lines go out through printLine.
void CreateLogFile(Station &station, DisplayLinePrinter printLine);
// The same with the dialog's fields given (the command line's --log): every question but the dialog's.
void CreateLogFile(Station &station, const Forms::LogFileRequest &request, DisplayLinePrinter printLine);
// Menu "&Close Log File": asks, then closes the log.
void CloseLogFile(Station &station);
// Closes an open log without asking (the program is closing).
void ShutLogFile(Station &station);
// Menu "&Import/Append to Existing File".
void AppendLogFile(Station &station);

// Appends one display line, packed, to the open log and flushes it.
void WriteLogLine(Station &station, const QString &line);
// Writes the ".tst" file of the open log anew with the current verdicts.
void RewriteStatusFile(Station &station);
