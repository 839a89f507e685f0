#pragma once

// Lets pending window events run once (the program's yield points).
void DoEvents();

// Runs the event loop for up to the given seconds, sleeping while nothing happens.
void WaitForEvents(double seconds);
