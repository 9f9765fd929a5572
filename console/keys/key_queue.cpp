// The key decoder's queue of keys: the prompt's, with its room for typed keys
// behind a paste, or a running command's while one runs; the keys put back,
// the typed keys seen past a waiting paste, and the key forms pushed (a
// character, Alt, a named key, a scan code, refused bytes, a report).
#include "console/keys/key_decoder.h"

#include "console/keys/cp437.h"
#include "console/keys/key_sequences.h"
#include "console/keys/pc_keys.h"

void KeyDecoder::putBack(const std::string& key, bool pasted) {
    if (key.empty() || keys.size() >= maxKeys) return;
    KeyStroke stroke;
    if (key.size() == 1) {
        unsigned char code = static_cast<unsigned char>(key[0]);
        stroke.name = code == 8 ? KeyName::Backspace : KeyName::Character;
        stroke.character = code < 128 ? code : cp437ToUnicode[code];
    } else if (key.size() == 2) {
        stroke = keyForScanCode(static_cast<unsigned char>(key[1]));
    } else {
        stroke.name = KeyName::Bytes;
    }
    putBack({key, stroke, pasted});
}

void KeyDecoder::putBack(const DecodedKey& key) {
    if (key.text.empty() || !admittedToPrompt(key.pasted)) return;
    keys.push_back(key);
    if (!key.pasted) ++typedKeys;
}

static_assert(refusedKeyScanCode == 255, "pasteRefusedKey is the refused key");

// Whether a key finds room in the prompt's queue. A typed key finds it while
// the queue is not full, which a paste never fills; a pasted key while the
// paste leaves typed keys their room, else the paste is refused.
bool KeyDecoder::admittedToPrompt(bool pastedKey) {
    if (!pastedKey) {
        refusingPaste = false;
        return keys.size() < maxKeys;
    }
    if (refusingPaste) return false;
    if (keys.size() - typedKeys < maxKeys - typedKeysReserved && keys.size() < maxKeys) return true;
    while (!keys.empty() && keys.back().pasted) keys.pop_back();
    KeyStroke refused;
    refused.name = KeyName::Bytes;
    // A queue full of typed keys has no room even for the refused key.
    if (keys.size() < maxKeys) keys.push_back({pasteRefusedKey, refused, true});
    refusingPaste = true;
    return false;
}

void KeyDecoder::pushKey(std::string text, const KeyStroke& keyStroke) {
    KeyStroke stroke = keyStroke;
    std::deque<DecodedKey>& queue = diverted ? *diverted : keys;
    if (!diverted && text.empty()) return;  // the prompt has no code for it
    if (diverted && queue.size() >= maxKeys) {
        // A paste too big to wait whole ends at its last whole line: the
        // line it was in the middle of is taken back, and the rest is dropped,
        // so that no line runs cut short.
        if (pasting && !droppingPaste) {
            while (!queue.empty() && queue.back().pasted && queue.back().text != "\r") queue.pop_back();
            droppingPaste = true;
        }
        return;
    }
    if (pasting && !keepPastedKey(text, stroke)) return;
    if (!diverted && !admittedToPrompt(pasting)) return;
    queue.push_back({std::move(text), stroke, pasting});
    if (!diverted && !pasting) ++typedKeys;
}

void KeyDecoder::pushCharacter(int code) {
    pushCharacter(code, code < 128 ? static_cast<char32_t>(code) : cp437ToUnicode[code]);
}

void KeyDecoder::pushCharacter(int code, char32_t character, std::uint8_t modifiers) {
    KeyStroke stroke;
    stroke.name = KeyName::Character;
    stroke.character = character;
    stroke.modifiers = modifiers;
    pushKey(std::string(1, static_cast<char>(code)), stroke);
}

// Alt with a character that has a PC Alt code: that code at the prompt, the
// character itself (a capital stays one) for a command.
void KeyDecoder::pushAlt(unsigned char byte) {
    KeyStroke stroke;
    stroke.name = KeyName::Character;
    stroke.character = byte;
    stroke.modifiers = altModifier;
    std::string text(1, '\0');
    text += static_cast<char>(altScanCode(byte));
    pushKey(std::move(text), stroke);
}

void KeyDecoder::pushNamed(const KeyStroke& stroke) {
    int value = pcKeyValue(stroke);
    if (stroke.name == KeyName::Character && stroke.modifiers == altModifier && stroke.character < 128)
        value = scanKey(altScanCode(static_cast<unsigned char>(stroke.character)));
    std::string text;
    if (value >= 256) {
        text.assign(1, '\0');
        text += static_cast<char>(value - 256);
    } else if (value > 0) {
        text.assign(1, static_cast<char>(value));
    }
    pushKey(std::move(text), stroke);
}

void KeyDecoder::pushScanCode(int scanCode) {
    KeyStroke stroke = keyForScanCode(scanCode);
    std::string key(1, '\0');
    key += static_cast<char>(scanCode);
    pushKey(std::move(key), stroke);
}

void KeyDecoder::pushRefused(const std::string& bytes, const KeyStroke& stroke) {
    std::string key(1, '\0');
    key += static_cast<char>(refusedKeyScanCode);
    pushKey(key + bytes, stroke);
}

// Reports are for a command that asked for them; the prompt asked for none.
void KeyDecoder::pushReport(const KeyStroke& stroke) {
    if (!diverted || stroke.name == KeyName::None || diverted->size() >= maxKeys) return;
    diverted->push_back({std::string(), stroke, false});
}

std::size_t KeyDecoder::firstVisibleKey() const {
    if (!typedOnly) return 0;
    // A long paste waiting with no typed key among it is not walked through.
    if (typedKeys == 0) return keys.size();
    std::size_t index = 0;
    while (index < keys.size() && keys[index].pasted) ++index;
    return index;
}

bool KeyDecoder::hasKey() const { return firstVisibleKey() < keys.size(); }

std::string KeyDecoder::peekKey() const {
    std::size_t index = firstVisibleKey();
    return index < keys.size() ? keys[index].text : std::string();
}

bool KeyDecoder::peekIsPasted() const {
    std::size_t index = firstVisibleKey();
    return index < keys.size() && keys[index].pasted;
}

std::string KeyDecoder::takeKey() { return takeDecodedKey().text; }

DecodedKey KeyDecoder::takeDecodedKey() {
    std::size_t index = firstVisibleKey();
    if (index >= keys.size()) return DecodedKey();
    DecodedKey key = std::move(keys[index]);
    if (!key.pasted) --typedKeys;
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(index));
    return key;
}

std::size_t KeyDecoder::keyCount() const { return keys.size(); }

void KeyDecoder::clear() {
    keys.clear();
    typedKeys = 0;
    reset();
    pasting = droppingPaste = pastedCarriageReturn = refusingPaste = escapeInPaste = pasteEndPending = false;
    heldAfterPasteEnd.clear();
    utf8 = Utf8Decoder();
    utf8Bytes.clear();
}
