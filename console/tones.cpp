// The tone queue. Tones keep their lengths and their order as a speaker would
// play them; each one sounds as the terminal's bell when its turn comes.
// runCommand and endProgram wait until the queue has played out.
#include <time.h>

#include <cmath>

#include "console/console.h"
#include "console/internal.h"
#include "console/terminal.h"

namespace {

constexpr int toneQueueCapacity = 16;
constexpr double clockTicksPerSecond = 18.2;
// One fast tick lasts 1000 / (18.2 * 32), about 1.717 milliseconds.
constexpr int fastTicksPerClockTick = 32;

struct Tone {
    long long start;  // monotonic milliseconds
    long long end;
    bool sounded;
};

// A ring buffer: first is the oldest tone, and the next free slot is (first + count) modulo the
// capacity. Tones are in time order and do not overlap.
struct ToneQueue {
    Tone tones[toneQueueCapacity];
    int first = 0;
    int count = 0;
};

ToneQueue queue;

// On a memory console the test clock moves forward instead. A signal can end nanosleep early, so
// the callers loop and read the clock again.
void sleepMilliseconds(long long milliseconds) {
    if (milliseconds <= 0) return;
    if (isMemoryConsole()) {
        advanceTestClock(milliseconds);
        return;
    }
    struct timespec pause = {static_cast<time_t>(milliseconds / 1000),
                             static_cast<long>(milliseconds % 1000) * 1000000};
    nanosleep(&pause, nullptr);
}

}  // namespace

// Sounds the tones that are due and removes those that have ended. A tone that is already over
// when this runs still gets its bell before it is removed.
void serviceTones() {
    long long now = monotonicMilliseconds();
    while (queue.count > 0) {
        Tone& tone = queue.tones[queue.first];
        if (!tone.sounded && tone.start <= now) {
            tone.sounded = true;
            // The screen is brought up to date first, so that the bell does not sound ahead of the
            // output that came before it.
            renderToTerminal();
            ringTerminalBell();
        }
        if (tone.end > now) break;
        queue.first = (queue.first + 1) % toneQueueCapacity;
        --queue.count;
    }
}

// Returns -1 for an empty queue and 0 when something is overdue. A tone not yet sounded is due at
// its start, one already sounded at its end.
int millisecondsUntilNextTone() {
    if (queue.count == 0) return -1;
    long long now = monotonicMilliseconds();
    for (int i = 0; i < queue.count; ++i) {
        const Tone& tone = queue.tones[(queue.first + i) % toneQueueCapacity];
        long long due = tone.sounded ? tone.end : tone.start;
        return due <= now ? 0 : static_cast<int>(due - now);
    }
    return -1;
}

void waitForTonesToPlayOut() {
    serviceTones();
    while (queue.count > 0) {
        int wait = millisecondsUntilNextTone();
        // Waiting at least one millisecond makes the clock advance on each pass.
        sleepMilliseconds(wait > 0 ? wait : 1);
        serviceTones();
    }
}

void beep(int frequency, double duration) {
    if (frequency < 37 || duration < 0 || duration > 67108864.0) failWithError(5, "beep");
    if (isMemoryConsole()) {
        if (duration > 0) noteTestBeep();  // counted at once: tests need no clock for it
        return;
    }
    serviceTones();
    if (duration == 0) {
        queue.count = 0;  // silences what is playing and what waits
        return;
    }
    // The duration is in clock ticks and is rounded to whole fast ticks: 18.2 gives 582, which
    // becomes 999 milliseconds.
    long long fastTicks = std::llround(duration * fastTicksPerClockTick);
    if (fastTicks < 1) fastTicks = 1;
    long long length = std::llround(static_cast<double>(fastTicks) * 1000.0 /
                                    (clockTicksPerSecond * fastTicksPerClockTick));
    if (length < 1) length = 1;
    // With the queue full, the caller waits here until the oldest tone has ended.
    while (queue.count == toneQueueCapacity) {
        int wait = millisecondsUntilNextTone();
        sleepMilliseconds(wait > 0 ? wait : 1);
        serviceTones();
    }
    long long now = monotonicMilliseconds();
    long long start = now;
    if (queue.count > 0) {
        const Tone& last = queue.tones[(queue.first + queue.count - 1) % toneQueueCapacity];
        // A new tone begins where the last queued one ends, or now if that has passed.
        if (last.end > start) start = last.end;
    }
    queue.tones[(queue.first + queue.count) % toneQueueCapacity] = {start, start + length, false};
    ++queue.count;
    // With nothing ahead of it, the new tone sounds right away.
    serviceTones();
}
