// The one wait of the POSIX side, over the terminal, the signal pipe and the
// running command, and the keyboard on it: keys read from the terminal into
// the key decoder, and the wait for a key while tones play. It keeps the
// held terminals drained too.
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "console/core.h"
#include "console/run/screen_size.h"
#include "console/system/posix/posix.h"
#include "console/system/system.h"

Readiness waitForEvents(long long timeoutMicroseconds, int commandDescriptor, short commandEvents) {
    struct pollfd ready[4 + heldTerminalLimit] = {
        {commandDescriptor, commandEvents, 0},
        {terminalInputDescriptor(), POLLIN, 0},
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

void readTerminalInput(int timeoutMilliseconds) {
    long long wait = timeoutMilliseconds < 0 ? -1 : timeoutMilliseconds * 1000LL;
    Readiness ready = waitForEvents(wait);
    if (ready.signalled) followTerminal();
    if (!ready.terminal) return;
    char bytes[4096];
    ssize_t n = read(terminalInputDescriptor(), bytes, sizeof bytes);
    if (n > 0) {
        keyDecoder().feed(bytes, static_cast<size_t>(n), monotonicMilliseconds());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal is gone: nobody is left to type or to read.
        hangUpAndLeave(SIGHUP);
    }
}

bool keyIsRead() {
    keyDecoder().expire(monotonicMilliseconds());
    return keyDecoder().hasKey();
}

bool keyIsThere() {
    if (keyIsRead()) return true;
    readTerminalInput(0);
    keyDecoder().expire(monotonicMilliseconds());
    return keyDecoder().hasKey();
}

std::string takeKey() { return keyDecoder().takeKey(); }

bool waitForKeyOrTimeout(int timeoutMilliseconds) {
    if (timeoutMilliseconds != 0) closeRetiredCommandTerminal();
    long long deadline = monotonicMilliseconds() + timeoutMilliseconds;
    bool terminalAsked = false;
    const int sizeChanges = screenSizeChanges();
    for (;;) {
        serviceTones();
        if (keyIsRead()) return true;
        if (screenSizeChanges() != sizeChanges) return false;  // what is shown must be laid out anew
        long long now = monotonicMilliseconds();
        int wait = -1;
        if (timeoutMilliseconds >= 0) {
            if (now >= deadline && terminalAsked) return false;
            wait = now >= deadline ? 0 : static_cast<int>(deadline - now);
        }
        int expiry = keyDecoder().millisecondsUntilExpiry(now);
        if (expiry >= 0 && (wait < 0 || expiry < wait)) wait = expiry;
        int tone = millisecondsUntilNextToneIsDue();
        if (tone >= 0 && (wait < 0 || tone < wait)) wait = tone;
        readTerminalInput(wait);
        terminalAsked = true;
    }
}
