// The machine's clocks: monotonic time for waits, frames and tones, and the
// local wall-clock time for the date and time texts.
#include <time.h>

#include "console/system/posix/posix.h"
#include "console/system/system.h"

long long monotonicMicroseconds() {
    struct timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

long long monotonicMilliseconds() { return monotonicMicroseconds() / 1000; }

LocalTime localTimeNow() {
    struct timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    long long milliseconds = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    time_t seconds = static_cast<time_t>(milliseconds / 1000);
    struct tm fields{};
    localtime_r(&seconds, &fields);
    return localTimeOf(fields, static_cast<int>(milliseconds % 1000));
}

void sleepMilliseconds(long long milliseconds) {
    if (milliseconds <= 0) return;
    sendGatheredOutput();
    struct timespec pause = {static_cast<time_t>(milliseconds / 1000),
                             static_cast<long>(milliseconds % 1000) * 1000000};
    nanosleep(&pause, nullptr);
}
