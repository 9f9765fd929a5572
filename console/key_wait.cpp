// Keys from the terminal into the key decoder: what is read without waiting,
// and the wait for a key, which also wakes for a pending sequence's timeout,
// for a tone's turn and for a change of the terminal's size; the wait for
// room on a terminal too small for the console. The system only
// waits and reads bytes; what to wait for, and for how long, is decided here.
#include "console/internal.h"
#include "console/model/renderer.h"
#include "console/run/screen_size.h"
#include "console/speaker.h"
#include "console/system/system.h"

namespace {

// Reads what the terminal sends within timeoutMilliseconds into the decoder
// (0: only what is there; negative: until something comes).
void readKeys(int timeoutMilliseconds) {
    char bytes[4096];
    std::size_t count = waitForTypedBytes(timeoutMilliseconds, bytes, sizeof bytes);
    followTerminal();  // a change of size is taken before the keys that follow it
    if (count > 0) keyDecoder().feed(bytes, count, monotonicMilliseconds());
}

}  // namespace

bool keyAlreadyRead() {
    keyDecoder().expire(monotonicMilliseconds());
    return keyDecoder().hasKey();
}

bool keyAfterReadingTerminal() {
    if (keyAlreadyRead()) return true;
    readKeys(0);
    keyDecoder().expire(monotonicMilliseconds());
    return keyDecoder().hasKey();
}

bool waitForKeyOrTimeout(int timeoutMilliseconds) {
    if (timeoutMilliseconds != 0) releaseLastCommand();
    long long deadline = monotonicMilliseconds() + timeoutMilliseconds;
    bool terminalAsked = false;
    const int sizeChanges = screenSizeChanges();
    const bool pasting = keyDecoder().isPasting();
    for (;;) {
        serviceTones();
        if (keyAlreadyRead()) return true;
        if (screenSizeChanges() != sizeChanges) return false;  // what is shown must be laid out anew
        if (pasting && !keyDecoder().isPasting()) return false;  // the paste is whole: its reader goes on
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
        readKeys(wait);
        terminalAsked = true;
    }
}

bool screenShown() { return !terminalTooSmall(renderer.rows, renderer.columns); }

void waitForRoom() {
    if (screenShown()) return;
    renderToTerminal();  // the notice
    releaseLastCommand();
    while (!screenShown()) {
        serviceTones();
        long long now = monotonicMilliseconds();
        // Keys go on being read (so that none is lost and a sequence is
        // decoded as it was typed) and wait in the decoder.
        int wait = keyDecoder().millisecondsUntilExpiry(now);
        int tone = millisecondsUntilNextToneIsDue();
        if (tone >= 0 && (wait < 0 || tone < wait)) wait = tone;
        readKeys(wait);
        keyDecoder().expire(monotonicMilliseconds());
    }
}
