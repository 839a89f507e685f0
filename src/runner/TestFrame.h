#pragma once

#include "station/TestResult.h"

#include <QString>

class Station;

// The frame every test runs in.

// Marks the start of a test: title, menus locked, "&Exit Test" unlocked, equipment and scope reset
// (only when testNameExt is not empty).
void BeginTest(Station &station, const QString &testNameExt);
// Records the verdict, resets the equipment, tells the outcome and unlocks the window.
// testNr: n > 0 test n ended with signals connected; -n or -1 nothing to disconnect; 0 never started.
void EndOfTest(Station &station, int testNr, TestResult result);
// The heading of a test's results.
void PrintFirst(Station &station, const QString &testExt, const QString &testHeadLine);
// One line to the display and, packed, to the open log.
void PrintScreen(Station &station, const QString &text);
// An instruction or question inside a test (buttons 0 OK, 1 OK and Cancel); Cancel or No sets TestAborted.
void OperatorPrompt(Station &station, const QString &text, int buttons);
// The window title of the main window outside tests, restored after each test.
void ShowMainCaption(Station &station);
// Locks or unlocks the five menus together.
void SetMenusEnabled(Station &station, bool enabled);
