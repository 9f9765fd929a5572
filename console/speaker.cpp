// The speaker: the tone queue played on the terminal's bell, each tone
// sounding when its turn comes; a tone that comes while one sounds joins it,
// so beep never waits. The bell goes with the frame due; the system only
// sleeps while the queue plays out.
#include "console/speaker.h"

#include "console/internal.h"
#include "console/model/renderer.h"
#include "console/model/tones.h"
#include "console/system/system.h"

namespace {

ToneQueue queue;
int tonesAsked = 0;

void ringBell() {
    renderer.bellDue = true;
    renderToTerminal();
}

void sleepUntilNextTone() {
    int wait = millisecondsUntilNextTone(queue, monotonicMilliseconds());
    sleepMilliseconds(wait > 0 ? wait : 1);
    serviceTones();
}

}  // namespace

void serviceTones() {
    long long now = monotonicMilliseconds();
    while (startNextDueTone(queue, now)) ringBell();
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
    ++tonesAsked;
    long long length = toneLengthMilliseconds(duration);
    // Only tones that have ended hold places, and they are dropped above;
    // the wait is kept for a clock that stands still.
    while (queue.count == toneQueueCapacity) sleepUntilNextTone();
    if (queueTone(queue, monotonicMilliseconds(), length)) serviceTones();
}

int tonesAskedFor() { return tonesAsked; }
