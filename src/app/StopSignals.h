#pragma once

#include <functional>

// SIGINT, SIGTERM and SIGHUP (a logout, a closed terminal), taken off the signal handler onto a thread
// of their own: the handler only writes the signal's number into a pipe, and the thread hands it to
// onStop, where ordinary code may run.
class StopSignals
{
public:
    // Installs the handlers once per process; later calls change nothing.
    static void install(std::function<void(int)> onStop);
};
