// The tone queue's arithmetic: lengths in PC clock ticks, the order of the
// tones, when each sounds and ends, and the tones that join the one sounding.
#include "console/model/tones.h"

#include <cmath>

namespace {

constexpr double clockTicksPerSecond = 18.2;
constexpr int fastTicksPerClockTick = 32;

}  // namespace

long long toneLengthMilliseconds(double duration) {
    // Rounds to 1/32 of a clock tick first: a duration of 1 gives 32 fast ticks and 55 ms, while 0
    // is raised to one fast tick, 2 ms.
    long long fastTicks = std::llround(duration * fastTicksPerClockTick);
    if (fastTicks < 1) fastTicks = 1;
    long long length = std::llround(static_cast<double>(fastTicks) * 1000.0 /
                                    (clockTicksPerSecond * fastTicksPerClockTick));
    return length < 1 ? 1 : length;
}

bool queueTone(ToneQueue& queue, long long now, long long length) {
    if (queue.count > 0) {
        const Tone& last = queue.tones[(queue.first + queue.count - 1) % toneQueueCapacity];
        // A tone ending exactly at now has ended, so the new one is queued and the two never
        // overlap.
        if (last.end > now) return false;
    }
    // With 16 tones queued this index comes round to first and would overwrite the oldest.
    queue.tones[(queue.first + queue.count) % toneQueueCapacity] = {now, now + length, false};
    ++queue.count;
    return true;
}

bool startNextDueTone(ToneQueue& queue, long long now) {
    while (queue.count > 0) {
        Tone& tone = queue.tones[queue.first];
        // Tested before the end, so a tone looked at late still sounds once; the next call drops
        // it.
        if (!tone.sounded && tone.start <= now) {
            tone.sounded = true;
            return true;
        }
        if (tone.end > now) return false;
        queue.first = (queue.first + 1) % toneQueueCapacity;
        --queue.count;
    }
    return false;
}

int millisecondsUntilNextTone(const ToneQueue& queue, long long now) {
    if (queue.count == 0) return -1;
    const Tone& tone = queue.tones[queue.first];
    // A sounded tone next matters at its end, when startNextDueTone can drop it.
    long long due = tone.sounded ? tone.end : tone.start;
    return due <= now ? 0 : static_cast<int>(due - now);
}
