// The speaker: the tone queue played on the terminal's bell, each tone
// sounding when its turn comes; a full queue makes the caller wait.
#include "console/core.h"
#include "console/model/tones.h"
#include "console/system/posix/posix.h"
#include "console/system/system.h"

namespace {

ToneQueue queue;

void sleepUntilNextTone() {
    int wait = millisecondsUntilNextTone(queue, monotonicMilliseconds());
    sleepMilliseconds(wait > 0 ? wait : 1);
    serviceTones();
}

}  // namespace

void serviceTones() {
    long long now = monotonicMilliseconds();
    while (startNextDueTone(queue, now)) {
        renderToTerminal();
        ringTerminalBell();
    }
}

int millisecondsUntilNextToneIsDue() { return millisecondsUntilNextTone(queue, monotonicMilliseconds()); }

void waitForTonesToPlayOut() {
    serviceTones();
    while (queue.count > 0) sleepUntilNextTone();
}

void soundTone(double duration) {
    serviceTones();
    if (duration == 0) {
        queue.count = 0;  // silences what is playing and what waits
        return;
    }
    long long length = toneLengthMilliseconds(duration);
    while (queue.count == toneQueueCapacity) sleepUntilNextTone();
    queueTone(queue, monotonicMilliseconds(), length);
    serviceTones();
}
