// The tone queue: tones keep their lengths and their order as a speaker would
// play them, and tones that pile up collapse into the one that sounds. Pure:
// the time is passed in; the system side rings the bell when a tone's turn
// comes and sleeps while the queue plays out.
#pragma once

constexpr int toneQueueCapacity = 16;

struct Tone {
    long long start;  // monotonic milliseconds
    long long end;
    bool sounded;
};

struct ToneQueue {
    Tone tones[toneQueueCapacity];
    int first = 0;
    int count = 0;
};

// A tone's length in milliseconds for a duration in clock ticks (18.2 a
// second), as the PC's timer counts it: at least 1.
long long toneLengthMilliseconds(double duration);
// Puts a tone of the given length after the ones queued; the queue must
// have room. A tone that comes while another has not ended would only wait
// for it, and on a bell tones back to back sound as one: it joins that one
// (false), so a storm of refused keys costs no time and rings once.
bool queueTone(ToneQueue& queue, long long now, long long length);
// Drops the tones that have played by now; true when the first tone left is
// due to sound and has not (it is then marked as sounding).
bool startNextDueTone(ToneQueue& queue, long long now);
// Milliseconds until the queue next needs looking after, -1 when it is empty.
int millisecondsUntilNextTone(const ToneQueue& queue, long long now);
