// The one wait of the POSIX side, over the terminal, the signal pipe and the
// running command, and the keyboard's bytes read after it. It keeps the held
// terminals drained too.
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "console/system/posix/posix.h"
#include "console/system/system.h"

Readiness waitForEvents(long long timeoutMicroseconds, int commandDescriptor, short commandEvents,
                        bool watchKeys) {
    // Nothing zerak drew waits while it sleeps; a look that does not block
    // leaves it to gather more.
    if (timeoutMicroseconds != 0) sendGatheredOutput();
    struct pollfd ready[4 + heldTerminalLimit] = {
        {commandDescriptor, commandEvents, 0},
        {watchKeys ? terminalInputDescriptor() : -1, POLLIN, 0},
        {signalPipeDescriptor(), POLLIN, 0},
        {unsentOutputDescriptor(), POLLOUT, 0},
    };
    int held = heldTerminalDescriptors(ready + 4);
    long long wait = timeoutMicroseconds;
    struct timespec timeout = {static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
    int count = ppoll(ready, static_cast<nfds_t>(4 + held), wait < 0 ? nullptr : &timeout, nullptr);
    Readiness readiness;
    if (count < 0) readiness.failed = errno != EINTR;
    if (count <= 0) return readiness;
    serviceHeldTerminals(ready + 4, held);
    readiness.signalled = (ready[2].revents & POLLIN) != 0;
    if (readiness.signalled) drainSignalPipe();
    readiness.terminal = (ready[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    readiness.command = ready[0].revents;
    readiness.terminalWritable = (ready[3].revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
    return readiness;
}

std::size_t waitForTypedBytes(int timeoutMilliseconds, char* bytes, std::size_t size) {
    long long wait = timeoutMilliseconds < 0 ? -1 : timeoutMilliseconds * 1000LL;
    if (!waitForEvents(wait).terminal) return 0;
    ssize_t n = read(terminalInputDescriptor(), bytes, size);
    if (n > 0) return static_cast<std::size_t>(n);
    // The terminal is gone: nobody is left to type or to read.
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) hangUpAndLeave(SIGHUP);
    return 0;
}
