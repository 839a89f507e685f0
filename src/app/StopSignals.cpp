/*
 * Delivers one stop signal to ordinary code: install() makes the pipe and starts its reading
 * thread before it registers the handlers, so the first signal finds both ends ready, and the
 * thread ends after one delivery.
 */
#include "app/StopSignals.h"

#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Written once at installation, before any handler can run, and only read after: the one value a
// signal handler can reach.
int g_writeEnd = -1;

extern "C" void forwardSignal(int signal)
{
    // write() may change errno while the interrupted code is about to read it, so the old value is
    // put back.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &number, 1);
    errno = saved;
}

void watch(int readEnd, const std::function<void(int)> &onStop)
{
    for (;;) {
        unsigned char number = 0;
        const ssize_t n = ::read(readEnd, &number, 1);
        if (n == 1) {
            onStop(number);
            return;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}

} // namespace

void StopSignals::install(std::function<void(int)> onStop)
{
    if (g_writeEnd >= 0)
        return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    g_writeEnd = ends[1];
    std::thread(watch, ends[0], std::move(onStop)).detach();
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls that can be restarted resume after the handler instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}
