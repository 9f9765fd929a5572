// The key decoder's state machine: escape sequences torn across reads, Alt as
// an Esc prefix, device strings skipped, UTF-8 into CP437 (the rest as bytes),
// the mouse's reports, the timeout of a lone Esc, keys decoded as of when they
// were typed, and the terminfo strings. What a complete sequence means is
// key_sequences.cpp's; where a key goes is key_queue.cpp's; what a paste's
// markers and keys do is key_paste.cpp's.
#include "console/keys/key_decoder.h"

#include <algorithm>

#include "console/keys/cp437.h"
#include "console/keys/key_sequences.h"
#include "console/keys/pc_keys.h"

namespace {

bool isPrintable(unsigned char byte) { return byte >= 0x20 && byte <= 0x7E; }

}  // namespace

// ---- Feeding bytes -------------------------------------------------------------

void KeyDecoder::feed(const char* bytes, std::size_t count, long long nowMs) {
    if (!recorded) endSilentPaste(nowMs);
    expire(nowMs);
    decode(bytes, count, nowMs);
}

// The bytes after a paste's end marker are held until it is known whether it
// ended the paste, and then decoded (key_paste.cpp).
void KeyDecoder::decode(const char* bytes, std::size_t count, long long nowMs) {
    std::string replay;
    for (;;) {
        std::size_t i = 0;
        for (; i < count && !pasteEndPending; ++i) {
            unsigned char byte = static_cast<unsigned char>(bytes[i]);
            // A byte that ends a sequence it does not belong to is decoded again
            // from the stage that the sequence's end left.
            while (!step(byte)) {
            }
            if (timed()) lastByteMs = nowMs;
        }
        if (!pasteEndPending) return;
        heldAfterPasteEnd.append(bytes + i, count - i);
        if (i < count) heldLastMs = nowMs;
        if (!decidePasteEnd(false)) return;
        replay = std::move(heldAfterPasteEnd);
        heldAfterPasteEnd.clear();
        bytes = replay.data();
        count = replay.size();
    }
}

void KeyDecoder::feedRecorded(const char* bytes, std::size_t count, long long whenMs, bool pasted) {
    // The live paste state is not theirs: they come from before it.
    bool livePasting = pasting, liveDropping = droppingPaste, liveEndPending = pasteEndPending;
    recorded = true;
    pasting = pasted;
    droppingPaste = false;
    pasteEndPending = false;
    feed(bytes, count, whenMs);
    recorded = false;
    pasting = livePasting;
    droppingPaste = liveDropping;
    pasteEndPending = liveEndPending;
}

void KeyDecoder::settle() {
    if (timed()) expire(lastByteMs + sequenceTimeoutMs);
}

bool KeyDecoder::step(unsigned char byte) {
    switch (stage) {
    case Stage::Idle:
        beginKey(byte);
        return true;
    case Stage::Utf8:
        return stepUtf8(byte);
    case Stage::Escape:
        return stepEscape(byte);
    case Stage::Csi:
        return stepCsi(byte);
    case Stage::LinuxFunction:
        if (!isPrintable(byte)) {
            reset();
            return false;
        }
        appendToSequence(byte);
        finishSequence();
        return true;
    case Stage::Ss3:
        return stepSs3(byte);
    case Stage::EscapeP:
        if (!isPrintable(byte)) {
            pushAlt('P');
            reset();
            return false;
        }
        stage = Stage::String;
        sequence.clear();
        return true;
    case Stage::String:
        if (byte == 0x07) reset();
        else if (byte == 0x1B) stage = Stage::StringEscape;
        return true;
    case Stage::MouseBytes:
        // Any byte: the report's values are 32 and up, past 127 on a wide screen.
        sequence += static_cast<char>(byte);
        if (sequence.size() == 6) {
            pushReport(mouseForX10Bytes(static_cast<unsigned char>(sequence[3]),
                                        static_cast<unsigned char>(sequence[4]),
                                        static_cast<unsigned char>(sequence[5])));
            reset();
        }
        return true;
    case Stage::StringEscape:
        if (byte == '\\') {
            reset();
            return true;
        }
        // Any other Esc ends the string and starts a sequence of its own.
        stage = Stage::Escape;
        sequence = "\033";
        return false;
    }
    return true;
}

void KeyDecoder::beginKey(unsigned char byte) {
    bool afterCarriageReturn = pastedCarriageReturn;
    pastedCarriageReturn = pasting && byte == '\r';
    if (pasting && afterCarriageReturn && byte == '\n') return;
    if (byte == 0x1B) {
        if (escapeInPaste) pushPastedControl();  // the sequence before was swallowed
        escapeInPaste = pasting && !diverted;
        stage = Stage::Escape;
        sequence = "\033";
        overlong = false;
    } else if (byte == '\r' || byte == '\n') {
        pushCharacter(13, byte);  // Enter at the prompt; Ctrl-J stays itself for a command
    } else if (byte == 0x7F || (byte == 0x08 && backspaceByte == 0x08)) {
        KeyStroke backspace;
        backspace.name = KeyName::Backspace;
        pushKey(std::string(1, '\b'), backspace);
    } else if (byte == 0x08) {
        pushCharacter(8, 8);  // Ctrl-H: Backspace at the prompt, itself for a command
    } else if (byte == 0) {
        // Ctrl-Space, for a command only: at the prompt a lone code 0 would
        // read as the start of a two-character key.
        KeyStroke nul;
        nul.name = KeyName::Character;
        pushKey(std::string(), nul);
    } else if (byte < 0x80) {
        pushCharacter(byte);
    } else if (utf8.start(byte)) {
        stage = Stage::Utf8;
        utf8Bytes.assign(1, static_cast<char>(byte));
    } else {
        // A byte that cannot start a character is typed all the same.
        KeyStroke asTyped;
        asTyped.name = KeyName::Bytes;
        pushRefused(std::string(1, static_cast<char>(byte)), asTyped);
    }
}

bool KeyDecoder::stepUtf8(unsigned char byte) {
    switch (utf8.next(byte)) {
    case Utf8Decoder::Step::Broken: {
        stage = Stage::Idle;
        KeyStroke asTyped;
        asTyped.name = KeyName::Bytes;
        pushRefused(utf8Bytes, asTyped);
        return false;
    }
    case Utf8Decoder::Step::More:
        utf8Bytes += static_cast<char>(byte);
        return true;
    case Utf8Decoder::Step::Done:
        break;
    }
    stage = Stage::Idle;
    utf8Bytes += static_cast<char>(byte);
    // A character that CP437 lacks goes on as its bytes (pollKey makes the
    // character of them), never as a look-alike that would change the line.
    TextCode code = textCodeOf(utf8.value);
    if (code < 256) {
        pushCharacter(static_cast<int>(code), utf8.value);
    } else {
        KeyStroke character;
        character.name = KeyName::Character;
        character.character = utf8.value;
        pushRefused(utf8Bytes, character);
    }
    return true;
}

bool KeyDecoder::stepEscape(unsigned char byte) {
    if (byte == 0x1B) {
        // Esc Esc: the first is a key, the second starts afresh.
        pushCharacter(27);
        return true;
    }
    if (byte == 0x7F || byte == 0x08) {
        // Alt-Backspace: one key of its own, not Esc (which empties the field);
        // for a command, Alt with Ctrl-H when BS is not the terminal's Backspace.
        KeyStroke stroke;
        stroke.name = byte == 0x7F || byte == backspaceByte ? KeyName::Backspace : KeyName::Character;
        stroke.character = byte;
        stroke.modifiers = altModifier;
        std::string text(1, '\0');
        text += static_cast<char>(altBackspaceScanCode);
        pushKey(std::move(text), stroke);
        reset();
        return true;
    }
    if (!isPrintable(byte)) {
        pushCharacter(27);
        reset();
        return false;
    }
    appendToSequence(byte);
    if (matchExtraEarly()) return true;
    switch (byte) {
    case '[':
        stage = Stage::Csi;
        return true;
    case 'O':
        stage = Stage::Ss3;
        return true;
    case 'P':
        stage = Stage::EscapeP;
        return true;
    case ']':
    case '^':
    case '_':
        stage = Stage::String;
        sequence.clear();
        return true;
    default:
        break;
    }
    int altCode = altScanCode(byte);
    if (altCode != 0) {
        pushAlt(byte);
    } else {
        // Alt with a key that has no Alt code of its own: Esc, then the key.
        pushCharacter(27);
        pushCharacter(byte);
    }
    reset();
    return true;
}

bool KeyDecoder::stepCsi(unsigned char byte) {
    if (sequence == "\033[" && byte == 'M' && mouseReportsOn) {
        sequence += 'M';
        stage = Stage::MouseBytes;
        return true;
    }
    if (sequence == "\033[" && byte == '[') {
        appendToSequence(byte);
        stage = Stage::LinuxFunction;
        return true;
    }
    if (byte >= 0x20 && byte <= 0x3F) {
        // rxvt ends its shifted keys with '$', which is otherwise an
        // intermediate byte (as in the terminal's mode reports, CSI ? n ; m $ y).
        bool rxvtShift = byte == '$' && !overlong && sequence.size() > 2 &&
                         std::all_of(sequence.begin() + 2, sequence.end(),
                                     [](char c) { return c >= '0' && c <= '9'; });
        appendToSequence(byte);
        if (rxvtShift) finishSequence();
        else matchExtraEarly();
        return true;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
        appendToSequence(byte);
        if (overlong) reset();
        else finishSequence();
        return true;
    }
    reset();  // a control or non-ASCII byte breaks the sequence off
    return false;
}

bool KeyDecoder::stepSs3(unsigned char byte) {
    if (byte >= 0x30 && byte <= 0x3F) {
        appendToSequence(byte);
        matchExtraEarly();
        return true;
    }
    if (isPrintable(byte)) {
        appendToSequence(byte);
        if (overlong) reset();
        else finishSequence();
        return true;
    }
    if (sequence == "\033O") pushAlt('O');
    reset();
    return false;
}

void KeyDecoder::appendToSequence(unsigned char byte) {
    if (sequence.size() < maxSequenceLength) sequence += static_cast<char>(byte);
    else overlong = true;
}

// A terminfo string that is complete before the sequence's syntax says so
// (a terminal of another family) is taken as soon as it is there.
bool KeyDecoder::matchExtraEarly() {
    if (overlong) return false;
    bool exact = false;
    int scanCode = 0;
    for (const auto& [bytes, code] : extraSequences) {
        if (bytes == sequence) {
            exact = true;
            scanCode = code;
        } else if (bytes.size() > sequence.size() && bytes.compare(0, sequence.size(), sequence) == 0) {
            return false;  // a longer one may still come
        }
    }
    if (!exact) return false;
    pushScanCode(scanCode);
    reset();
    return true;
}

void KeyDecoder::finishSequence() {
    if (takePasteMarker()) {
        reset();
        return;
    }
    KeyStroke key = keyForSequence(sequence, extraSequences);
    if (isReport(key.name)) pushReport(key);
    else if (key.name != KeyName::None) pushNamed(key);
    reset();  // an unknown sequence is swallowed whole
}

// ---- Time ------------------------------------------------------------------------

bool KeyDecoder::timed() const {
    return stage != Stage::Idle && stage != Stage::Utf8;
}

void KeyDecoder::expire(long long nowMs) {
    if (pasteEndPending && nowMs - pasteEndQuietSinceMs() >= sequenceTimeoutMs) settlePasteEnd();
    if (!timed() || nowMs - lastByteMs < sequenceTimeoutMs) return;
    if (stage == Stage::Escape) {
        pushCharacter(27);
    } else if (stage == Stage::Ss3 && sequence == "\033O") {
        pushAlt('O');
    } else if (stage == Stage::EscapeP) {
        pushAlt('P');
    } else if (!overlong && stage != Stage::String && stage != Stage::StringEscape) {
        for (const auto& [bytes, code] : extraSequences)
            if (bytes == sequence) pushScanCode(code);
    }
    reset();
}

int KeyDecoder::millisecondsUntilExpiry(long long nowMs) const {
    long long left = -1;
    if (timed()) left = std::clamp<long long>(lastByteMs + sequenceTimeoutMs - nowMs, 0, sequenceTimeoutMs);
    if (pasteEndPending) {
        long long end =
            std::clamp<long long>(pasteEndQuietSinceMs() + sequenceTimeoutMs - nowMs, 0, sequenceTimeoutMs);
        if (left < 0 || end < left) left = end;
    }
    return static_cast<int>(left);
}

// ---- Terminfo strings --------------------------------------------------------------

void KeyDecoder::addSequence(const std::string& bytes, int scanCode) {
    if (bytes.size() < 2 || bytes[0] != '\033' || bytes.size() > maxSequenceLength) return;
    if (scanCode <= 0 || scanCode > 255 || keyForScanCode(scanCode).name == KeyName::None) return;
    for (auto& entry : extraSequences) {
        if (entry.first == bytes) {
            entry.second = scanCode;
            return;
        }
    }
    // terminfo names a few dozen keys; more than this is no terminal's.
    if (extraSequences.size() < 256) extraSequences.emplace_back(bytes, scanCode);
}

void KeyDecoder::reset() {
    stage = Stage::Idle;
    sequence.clear();
    overlong = false;
}
