// The key decoder: the table of the escape sequences that terminals send for
// the PC's special keys, the xterm and rxvt modifier rules over it, Alt as an
// Esc prefix, and UTF-8 into CP437.
#include "console/keys/key_decoder.h"

#include <algorithm>

#include "console/keys/cp437.h"

namespace {

// A key value in the tables: 1-255 is a character code, 256 and up a key that
// gives no character (256 + its scan code).
constexpr int scan(int scanCode) { return 256 + scanCode; }

// Modifier bits, as xterm numbers them (its parameter is 1 + these bits).
constexpr int shiftBit = 1;
constexpr int altBit = 2;
constexpr int ctrlBit = 4;

struct KeySequence {
    const char* bytes;
    int key;
    int modifiers;
};

// The sequences that a key sends on its own; the modified forms of the
// xterm and rxvt families are derived from these by rule (see lookUp).
constexpr KeySequence keySequences[] = {
    // Cursor keys, in normal and in application cursor mode.
    {"\033[A", scan(72), 0}, {"\033OA", scan(72), 0},
    {"\033[B", scan(80), 0}, {"\033OB", scan(80), 0},
    {"\033[C", scan(77), 0}, {"\033OC", scan(77), 0},
    {"\033[D", scan(75), 0}, {"\033OD", scan(75), 0},
    {"\033[H", scan(71), 0}, {"\033OH", scan(71), 0},
    {"\033[F", scan(79), 0}, {"\033OF", scan(79), 0},
    // The editing block as CSI n~ (1 and 4 are the linux console's Home and
    // End, 7 and 8 rxvt's).
    {"\033[1~", scan(71), 0}, {"\033[2~", scan(82), 0}, {"\033[3~", scan(83), 0},
    {"\033[4~", scan(79), 0}, {"\033[5~", scan(73), 0}, {"\033[6~", scan(81), 0},
    {"\033[7~", scan(71), 0}, {"\033[8~", scan(79), 0},
    // Function keys: SS3 P-S for F1-F4, CSI 11~ to 24~ for F1-F12.
    {"\033OP", scan(59), 0}, {"\033OQ", scan(60), 0}, {"\033OR", scan(61), 0},
    {"\033OS", scan(62), 0},
    {"\033[11~", scan(59), 0}, {"\033[12~", scan(60), 0}, {"\033[13~", scan(61), 0},
    {"\033[14~", scan(62), 0}, {"\033[15~", scan(63), 0}, {"\033[17~", scan(64), 0},
    {"\033[18~", scan(65), 0}, {"\033[19~", scan(66), 0}, {"\033[20~", scan(67), 0},
    {"\033[21~", scan(68), 0}, {"\033[23~", scan(133), 0}, {"\033[24~", scan(134), 0},
    // The linux console's F1-F5.
    {"\033[[A", scan(59), 0}, {"\033[[B", scan(60), 0}, {"\033[[C", scan(61), 0},
    {"\033[[D", scan(62), 0}, {"\033[[E", scan(63), 0},
    // rxvt's shifted and controlled cursor keys.
    {"\033[a", scan(72), shiftBit}, {"\033[b", scan(80), shiftBit},
    {"\033[c", scan(77), shiftBit}, {"\033[d", scan(75), shiftBit},
    {"\033Oa", scan(72), ctrlBit}, {"\033Ob", scan(80), ctrlBit},
    {"\033Oc", scan(77), ctrlBit}, {"\033Od", scan(75), ctrlBit},
    // Shift-Tab.
    {"\033[Z", scan(15), 0},
    // The numeric keypad in application mode gives its characters.
    {"\033OM", 13, 0}, {"\033Oj", '*', 0}, {"\033Ok", '+', 0}, {"\033Ol", ',', 0},
    {"\033Om", '-', 0}, {"\033On", '.', 0}, {"\033Oo", '/', 0}, {"\033OX", '=', 0},
    {"\033Op", '0', 0}, {"\033Oq", '1', 0}, {"\033Or", '2', 0}, {"\033Os", '3', 0},
    {"\033Ot", '4', 0}, {"\033Ou", '5', 0}, {"\033Ov", '6', 0}, {"\033Ow", '7', 0},
    {"\033Ox", '8', 0}, {"\033Oy", '9', 0},
};

// The PC scan codes of each special key alone and with Shift, Ctrl or Alt.
// The cursor block has no Shift codes of its own: Shift gives the plain key.
struct ModifiedForms {
    int plain, shift, ctrl, alt;
};

constexpr ModifiedForms modifiedForms[] = {
    {59, 84, 94, 104},   {60, 85, 95, 105},   {61, 86, 96, 106},   {62, 87, 97, 107},
    {63, 88, 98, 108},   {64, 89, 99, 109},   {65, 90, 100, 110},  {66, 91, 101, 111},
    {67, 92, 102, 112},  {68, 93, 103, 113},  {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 71, 119, 151},  {72, 72, 141, 152},  {73, 73, 132, 153},  {75, 75, 115, 155},
    {77, 77, 116, 157},  {79, 79, 117, 159},  {80, 80, 145, 160},  {81, 81, 118, 161},
    {82, 82, 146, 162},  {83, 83, 147, 163},  {15, 15, 148, 165},
};

// Alt with a letter or digit key (Esc and the character): the scan codes run
// along the rows of the PC keyboard.
struct KeyRow {
    const char* keys;
    int firstScanCode;
};

constexpr KeyRow altRows[] = {
    {"1234567890-=", 120}, {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44},
};

constexpr int altOScanCode = 24;
constexpr int altPScanCode = 25;

int altScanCode(unsigned char byte) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
    for (const KeyRow& row : altRows)
        for (int i = 0; row.keys[i] != 0; ++i)
            if (row.keys[i] == byte) return row.firstScanCode + i;
    return 0;
}

// Ctrl wins over Alt, Alt over Shift; keys without modified forms stay as they are.
int applyModifiers(int key, int modifiers) {
    if (key < 256 || modifiers == 0) return key;
    for (const ModifiedForms& forms : modifiedForms) {
        if (scan(forms.plain) != key) continue;
        if (modifiers & ctrlBit) return scan(forms.ctrl);
        if (modifiers & altBit) return scan(forms.alt);
        if (modifiers & shiftBit) return scan(forms.shift);
        return key;
    }
    return key;
}

// Splits "n" or "n;m" into its numbers; false for anything else.
bool parseParameters(const std::string& text, int& first, int& second, int& count) {
    first = second = count = 0;
    int* target = &first;
    bool digitSeen = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (*target > 1000) return false;
            *target = *target * 10 + (c - '0');
            digitSeen = true;
        } else if (c == ';' && digitSeen && target == &first) {
            target = &second;
            digitSeen = false;
            count = 1;
        } else {
            return false;
        }
    }
    if (!digitSeen) return false;
    ++count;
    return true;
}

// xterm's modifier parameter: 1 + the modifier bits (8 and up add Meta, ignored).
int xtermModifiers(int parameter) { return (parameter - 1) & (shiftBit | altBit | ctrlBit); }

bool isPrintable(unsigned char byte) { return byte >= 0x20 && byte <= 0x7E; }

}  // namespace

// ---- Feeding bytes -------------------------------------------------------------

void KeyDecoder::feed(const char* bytes, std::size_t count, long long nowMs) {
    expire(nowMs);
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        // A byte that ends a sequence it does not belong to is decoded again
        // from the stage that the sequence's end left.
        while (!step(byte)) {
        }
        if (timed()) lastByteMs = nowMs;
    }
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
            pushScanCode(altPScanCode);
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
    if (byte == 0x1B) {
        stage = Stage::Escape;
        sequence = "\033";
        overlong = false;
    } else if (byte == '\r' || byte == '\n') {
        pushCharacter(13);
    } else if (byte == 0x7F || byte == 0x08) {
        pushCharacter(8);
    } else if (byte == 0) {
        // Ctrl-Space: a lone code 0 would read as the start of a two-character key.
    } else if (byte < 0x80) {
        pushCharacter(byte);
    } else if (byte >= 0xC2 && byte <= 0xDF) {
        stage = Stage::Utf8;
        utf8Value = byte & 0x1F;
        utf8Remaining = 1;
        utf8Low = 0x80;
        utf8High = 0xBF;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        // E0 must not be overlong, ED must not start a surrogate.
        stage = Stage::Utf8;
        utf8Value = byte & 0x0F;
        utf8Remaining = 2;
        utf8Low = byte == 0xE0 ? 0xA0 : 0x80;
        utf8High = byte == 0xED ? 0x9F : 0xBF;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        // F0 must not be overlong, F4 must stay within Unicode.
        stage = Stage::Utf8;
        utf8Value = byte & 0x07;
        utf8Remaining = 3;
        utf8Low = byte == 0xF0 ? 0x90 : 0x80;
        utf8High = byte == 0xF4 ? 0x8F : 0xBF;
    }
    // Other bytes of 0x80 and up cannot start a character: dropped.
}

bool KeyDecoder::stepUtf8(unsigned char byte) {
    if (byte < utf8Low || byte > utf8High) {
        stage = Stage::Idle;  // the broken character is dropped
        return false;
    }
    utf8Value = (utf8Value << 6) | (byte & 0x3F);
    utf8Low = 0x80;
    utf8High = 0xBF;
    if (--utf8Remaining > 0) return true;
    stage = Stage::Idle;
    int code = unicodeToCp437(utf8Value);
    if (code > 0) pushCharacter(code);
    return true;
}

bool KeyDecoder::stepEscape(unsigned char byte) {
    if (byte == 0x1B) {
        // Esc Esc: the first is a key, the second starts afresh.
        pushCharacter(27);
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
        pushScanCode(altCode);
    } else {
        // Alt with a key that has no Alt code of its own: Esc, then the key.
        pushCharacter(27);
        pushCharacter(byte);
    }
    reset();
    return true;
}

bool KeyDecoder::stepCsi(unsigned char byte) {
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
    if (sequence == "\033O") pushScanCode(altOScanCode);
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
    int key = lookUp(sequence);
    if (key != 0) pushKeyValue(key);
    reset();  // an unknown sequence is swallowed whole
}

// The key for a complete sequence, or 0 if it is none: the terminfo strings,
// then the table, then the modified forms of the table's keys.
int KeyDecoder::lookUp(const std::string& complete) const {
    for (const auto& [bytes, code] : extraSequences)
        if (bytes == complete) return scan(code);
    for (const KeySequence& entry : keySequences)
        if (complete == entry.bytes) return applyModifiers(entry.key, entry.modifiers);
    if (complete.size() < 4) return 0;

    char introducer = complete[1];
    char finalByte = complete.back();
    std::string parameters = complete.substr(2, complete.size() - 3);
    int first, second, count;
    if (!parseParameters(parameters, first, second, count)) return 0;

    auto baseKey = [this](const std::string& base, int modifiers) {
        for (const auto& [bytes, code] : extraSequences)
            if (bytes == base) return applyModifiers(scan(code), modifiers);
        for (const KeySequence& entry : keySequences)
            if (base == entry.bytes) return applyModifiers(entry.key, entry.modifiers | modifiers);
        return 0;
    };

    if (introducer == '[' && (finalByte == '~' || finalByte == '^' || finalByte == '$' || finalByte == '@')) {
        // xterm: CSI n ; m ~.  rxvt: CSI n ^ (Ctrl), CSI n $ (Shift), CSI n @ (both).
        int modifiers = finalByte == '^' ? ctrlBit : finalByte == '$' ? shiftBit
                      : finalByte == '@' ? ctrlBit | shiftBit : 0;
        if (count == 2) modifiers |= xtermModifiers(second);
        else if (finalByte == '~') return 0;
        return baseKey("\033[" + std::to_string(first) + "~", modifiers);
    }
    bool letter = (finalByte >= 'A' && finalByte <= 'Z') || (finalByte >= 'a' && finalByte <= 'z');
    if (!letter) return 0;
    // xterm: CSI 1 ; m X, and SS3 m X from older versions.
    int modifierParameter;
    if (count == 2 && first == 1) modifierParameter = second;
    else if (count == 1 && introducer == 'O') modifierParameter = first;
    else return 0;
    int modifiers = xtermModifiers(modifierParameter);
    int key = baseKey(std::string("\033[") + finalByte, modifiers);
    if (key == 0) key = baseKey(std::string("\033O") + finalByte, modifiers);
    return key;
}

// ---- Time ------------------------------------------------------------------------

bool KeyDecoder::timed() const {
    return stage != Stage::Idle && stage != Stage::Utf8;
}

void KeyDecoder::expire(long long nowMs) {
    if (!timed() || nowMs - lastByteMs < sequenceTimeoutMs) return;
    if (stage == Stage::Escape) {
        pushCharacter(27);
    } else if (stage == Stage::Ss3 && sequence == "\033O") {
        pushScanCode(altOScanCode);
    } else if (stage == Stage::EscapeP) {
        pushScanCode(altPScanCode);
    } else if (!overlong && stage != Stage::String && stage != Stage::StringEscape) {
        for (const auto& [bytes, code] : extraSequences)
            if (bytes == sequence) pushScanCode(code);
    }
    reset();
}

int KeyDecoder::millisecondsUntilExpiry(long long nowMs) const {
    if (!timed()) return -1;
    long long left = lastByteMs + sequenceTimeoutMs - nowMs;
    return static_cast<int>(std::clamp<long long>(left, 0, sequenceTimeoutMs));
}

// ---- Terminfo strings --------------------------------------------------------------

void KeyDecoder::addSequence(const std::string& bytes, int scanCode) {
    if (bytes.size() < 2 || bytes[0] != '\033' || bytes.size() > maxSequenceLength) return;
    if (scanCode <= 0 || scanCode > 255) return;
    for (auto& entry : extraSequences) {
        if (entry.first == bytes) {
            entry.second = scanCode;
            return;
        }
    }
    // terminfo names a few dozen keys; more than this is no terminal's.
    if (extraSequences.size() < 256) extraSequences.emplace_back(bytes, scanCode);
}

// ---- The key queue -------------------------------------------------------------------

void KeyDecoder::putBack(const std::string& key) {
    if (!key.empty() && keys.size() < maxKeys) keys.push_back(key);
}

void KeyDecoder::pushCharacter(int code) {
    if (keys.size() < maxKeys) keys.emplace_back(1, static_cast<char>(code));
}

void KeyDecoder::pushScanCode(int scanCode) {
    if (keys.size() >= maxKeys) return;
    std::string key(1, '\0');
    key += static_cast<char>(scanCode);
    keys.push_back(key);
}

void KeyDecoder::pushKeyValue(int value) {
    if (value >= 256) pushScanCode(value - 256);
    else pushCharacter(value);
}

bool KeyDecoder::hasKey() const { return !keys.empty(); }

std::string KeyDecoder::peekKey() const { return keys.empty() ? std::string() : keys.front(); }

std::string KeyDecoder::takeKey() {
    if (keys.empty()) return std::string();
    std::string key = keys.front();
    keys.pop_front();
    return key;
}

std::size_t KeyDecoder::keyCount() const { return keys.size(); }

void KeyDecoder::reset() {
    stage = Stage::Idle;
    sequence.clear();
    overlong = false;
}

void KeyDecoder::clear() {
    keys.clear();
    reset();
    utf8Remaining = 0;
}
