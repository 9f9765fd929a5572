// The console's keyboard operations over the system's keyboard, and the one
// key decoder that turns the terminal's bytes into keys, pasted text told
// from typing.
#include "console/console.h"

#include "console/core.h"
#include "console/model/renderer.h"
#include "console/system/system.h"

KeyDecoder& keyDecoder() {
    static KeyDecoder decoder;
    return decoder;
}

namespace {

// The terminal is brought up to date before zerak could wait for a key. Keys
// already read are taken first, so a pasted line is drawn once and not once a
// character; a frame's time bounds the delay, so the screen still follows a
// storm of keys. The terminal is asked for more keys only after the drawing,
// which keeps that call off the way from a key to its echo.
long long lastKeyRender = 0;
bool lastKeyPasted = false;

void renderUnlessKeysWait(bool keyIsWaiting) {
    long long now = monotonicMilliseconds();
    if (keyIsWaiting && now - lastKeyRender < frameMilliseconds) return;
    renderToTerminal();
    lastKeyRender = now;
}

}  // namespace

Text pollKey() {
    renderUnlessKeysWait(keyIsRead());
    if (!keyIsThere()) return Text();
    lastKeyPasted = keyDecoder().peekIsPasted();
    Text key = takeKey();
    // A refused key's typed bytes are for a command, not for the editor.
    if (key.size() > 2) key.resize(2);
    return key;
}

bool lastKeyWasPasted() { return lastKeyPasted; }

void typedKeysOnly(bool on) { keyDecoder().setTypedKeysOnly(on); }

void dropRestOfPaste() {
    keyIsThere();  // what of the paste has come is read first
    keyDecoder().dropRestOfPaste();
}

bool keyWaiting() {
    renderUnlessKeysWait(keyIsRead());
    return keyIsThere();
}

bool waitForKey(int timeoutMilliseconds) {
    renderToTerminal();
    return waitForKeyOrTimeout(timeoutMilliseconds);
}
