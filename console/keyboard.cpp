// The console's keyboard operations over the system's keyboard, and the one
// key decoder that turns the terminal's bytes into keys, pasted text told
// from typing.
#include "console/console.h"

#include "console/internal.h"
#include "console/keys/cp437.h"
#include "console/keys/pc_keys.h"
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
long long lastKeyRenderMs = 0;
bool lastKeyPasted = false;

void renderUnlessKeysWait(bool keyIsWaiting) {
    long long now = monotonicMilliseconds();
    if (keyIsWaiting && now - lastKeyRenderMs < frameMilliseconds) return;
    renderToTerminal();
    lastKeyRenderMs = now;
}

}  // namespace

Text pollKey() {
    renderUnlessKeysWait(keyAlreadyRead());
    if (!keyAfterReadingTerminal()) return Text();
    lastKeyPasted = keyDecoder().peekIsPasted();
    return keyTextOf(keyDecoder().takeKey());
}

Text keyTextOf(const std::string& decoded) {
    if (decoded.size() <= 2 || static_cast<unsigned char>(decoded[1]) != refusedKeyScanCode)
        return Text(decoded);
    // The decoder's refused key carries the bytes typed: one whole character
    // beyond CP437 is that character (a C1 control is no character to type);
    // anything else is no UTF-8 and stays refused.
    Text character;
    if (decoded[0] == '\0' && textFromUtf8(decoded.substr(2), character) && character.size() == 1 &&
        character[0] >= firstCodeBeyondCp437) {
        // A C1 control is no character to type, nor to paste.
        if (isC1Control(unicodeOf(character[0]))) return Text(KeyDecoder::pastedControlKey);
        return character;
    }
    return Text(decoded.data(), 2);
}

std::string decodedKeyOf(const Text& key) {
    if (key.size() == 1 && key[0] >= firstCodeBeyondCp437) {
        std::string decoded = {'\0', static_cast<char>(refusedKeyScanCode)};
        return decoded + textToUtf8(key);
    }
    std::string decoded;
    for (TextCode code : key) decoded += static_cast<char>(code);
    return decoded;
}

bool lastKeyWasPasted() { return lastKeyPasted; }

bool nextKeyIsPasted() { return keyAfterReadingTerminal() && keyDecoder().peekIsPasted(); }

bool pasteStillComing() {
    keyAfterReadingTerminal();  // what of the paste has come is read first
    return keyDecoder().pasteStillComing(monotonicMilliseconds());
}

void typedKeysOnly(bool on) { keyDecoder().setTypedKeysOnly(on); }

void dropRestOfPaste() {
    keyAfterReadingTerminal();  // what of the paste has come is read first
    keyDecoder().dropRestOfPaste();
}

bool keyWaiting() {
    renderUnlessKeysWait(keyAlreadyRead());
    return keyAfterReadingTerminal();
}

bool waitForKey(int timeoutMilliseconds) {
    renderToTerminal();
    return waitForKeyOrTimeout(timeoutMilliseconds);
}
