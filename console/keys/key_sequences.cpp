// The escape sequences that terminals send for the special keys, the xterm
// and rxvt modifier rules over them, the mouse's and focus reports: a complete
// sequence to its key; and each key's place among the PC's key codes.
#include "console/keys/key_sequences.h"

#include "console/keys/pc_keys.h"

namespace {

constexpr int scan(int scanCode) { return scanKey(scanCode); }

struct KeySequence {
    const char* bytes;
    KeyName name;
    std::uint8_t function;
    std::uint8_t modifiers;
};

constexpr KeyName Up = KeyName::Up, Down = KeyName::Down, Left = KeyName::Left, Right = KeyName::Right;
constexpr KeyName Home = KeyName::Home, End = KeyName::End, Fn = KeyName::Function;

// The sequences that a key sends on its own; the modified forms of the
// xterm and rxvt families are derived from these by rule (see keyForSequence).
constexpr KeySequence keySequences[] = {
    // Cursor keys, in normal and in application cursor mode.
    {"\033[A", Up, 0, 0}, {"\033OA", Up, 0, 0},
    {"\033[B", Down, 0, 0}, {"\033OB", Down, 0, 0},
    {"\033[C", Right, 0, 0}, {"\033OC", Right, 0, 0},
    {"\033[D", Left, 0, 0}, {"\033OD", Left, 0, 0},
    {"\033[H", Home, 0, 0}, {"\033OH", Home, 0, 0},
    {"\033[F", End, 0, 0}, {"\033OF", End, 0, 0},
    // The editing block as CSI n~ (1 and 4 are the linux console's Home and
    // End, 7 and 8 rxvt's).
    {"\033[1~", Home, 0, 0}, {"\033[2~", KeyName::Insert, 0, 0}, {"\033[3~", KeyName::Delete, 0, 0},
    {"\033[4~", End, 0, 0}, {"\033[5~", KeyName::PageUp, 0, 0}, {"\033[6~", KeyName::PageDown, 0, 0},
    {"\033[7~", Home, 0, 0}, {"\033[8~", End, 0, 0},
    // Function keys: SS3 P-S for F1-F4, CSI 11~ to 24~ for F1-F12.
    {"\033OP", Fn, 1, 0}, {"\033OQ", Fn, 2, 0}, {"\033OR", Fn, 3, 0}, {"\033OS", Fn, 4, 0},
    {"\033[11~", Fn, 1, 0}, {"\033[12~", Fn, 2, 0}, {"\033[13~", Fn, 3, 0},
    {"\033[14~", Fn, 4, 0}, {"\033[15~", Fn, 5, 0}, {"\033[17~", Fn, 6, 0},
    {"\033[18~", Fn, 7, 0}, {"\033[19~", Fn, 8, 0}, {"\033[20~", Fn, 9, 0},
    {"\033[21~", Fn, 10, 0}, {"\033[23~", Fn, 11, 0}, {"\033[24~", Fn, 12, 0},
    // The linux console's F1-F5.
    {"\033[[A", Fn, 1, 0}, {"\033[[B", Fn, 2, 0}, {"\033[[C", Fn, 3, 0},
    {"\033[[D", Fn, 4, 0}, {"\033[[E", Fn, 5, 0},
    // rxvt's shifted and controlled cursor keys.
    {"\033[a", Up, 0, shiftModifier}, {"\033[b", Down, 0, shiftModifier},
    {"\033[c", Right, 0, shiftModifier}, {"\033[d", Left, 0, shiftModifier},
    {"\033Oa", Up, 0, ctrlModifier}, {"\033Ob", Down, 0, ctrlModifier},
    {"\033Oc", Right, 0, ctrlModifier}, {"\033Od", Left, 0, ctrlModifier},
    // Shift-Tab.
    {"\033[Z", KeyName::Tab, 0, shiftModifier},
    // The numeric keypad in application mode.
    {"\033OM", KeyName::KeypadEnter, 0, 0}, {"\033Oj", KeyName::KeypadMultiply, 0, 0},
    {"\033Ok", KeyName::KeypadPlus, 0, 0}, {"\033Ol", KeyName::KeypadComma, 0, 0},
    {"\033Om", KeyName::KeypadMinus, 0, 0}, {"\033On", KeyName::KeypadPeriod, 0, 0},
    {"\033Oo", KeyName::KeypadDivide, 0, 0}, {"\033OX", KeyName::KeypadEqual, 0, 0},
    {"\033Op", KeyName::Keypad0, 0, 0}, {"\033Oq", KeyName::Keypad1, 0, 0},
    {"\033Or", KeyName::Keypad2, 0, 0}, {"\033Os", KeyName::Keypad3, 0, 0},
    {"\033Ot", KeyName::Keypad4, 0, 0}, {"\033Ou", KeyName::Keypad5, 0, 0},
    {"\033Ov", KeyName::Keypad6, 0, 0}, {"\033Ow", KeyName::Keypad7, 0, 0},
    {"\033Ox", KeyName::Keypad8, 0, 0}, {"\033Oy", KeyName::Keypad9, 0, 0},
    // Focus reports, which a terminal sends once asked for them.
    {"\033[I", KeyName::FocusIn, 0, 0}, {"\033[O", KeyName::FocusOut, 0, 0},
};

// The index in modifiedForms of a named key, or -1.
int formsIndex(const KeyStroke& key) {
    switch (key.name) {
    case KeyName::Function: return key.function >= 1 && key.function <= 12 ? key.function - 1 : -1;
    case KeyName::Home: return 12;
    case KeyName::Up: return 13;
    case KeyName::PageUp: return 14;
    case KeyName::Left: return 15;
    case KeyName::Right: return 16;
    case KeyName::End: return 17;
    case KeyName::Down: return 18;
    case KeyName::PageDown: return 19;
    case KeyName::Insert: return 20;
    case KeyName::Delete: return 21;
    case KeyName::Tab: return 22;
    default: return -1;
    }
}

constexpr KeyName formNames[] = {
    KeyName::Home, KeyName::Up,  KeyName::PageUp,   KeyName::Left,   KeyName::Right, KeyName::End,
    KeyName::Down, KeyName::PageDown, KeyName::Insert, KeyName::Delete, KeyName::Tab,
};

KeyStroke named(KeyName name, std::uint8_t function, std::uint8_t modifiers) {
    KeyStroke key;
    key.name = name;
    key.function = function;
    key.modifiers = modifiers;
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
std::uint8_t xtermModifiers(int parameter) {
    return static_cast<std::uint8_t>((parameter - 1) & (shiftModifier | altModifier | ctrlModifier));
}

// The mouse's button byte, as xterm numbers it in both forms: the button in
// the low bits (3: none), Shift, Meta and Ctrl, motion, and the wheel.
KeyStroke mouseReport(int code, int column, int row, bool released) {
    KeyStroke key;
    key.name = KeyName::Mouse;
    int low = code & 3;
    if (code & 128) return KeyStroke();  // buttons 8-11: no command's terminal sends them
    if (code & 64) key.mouse.button = static_cast<std::uint8_t>(4 + low);
    else key.mouse.button = low == 3 ? 0 : static_cast<std::uint8_t>(low + 1);
    key.mouse.motion = (code & 32) != 0;
    key.mouse.pressed = !released && (key.mouse.motion || key.mouse.button != 0);
    if (code & 4) key.modifiers |= shiftModifier;
    if (code & 8) key.modifiers |= altModifier;
    if (code & 16) key.modifiers |= ctrlModifier;
    key.mouse.column = column;
    key.mouse.row = row;
    if (column < 1 || row < 1) return KeyStroke();
    return key;
}

// CSI < b ; x ; y M (a press or motion) or m (a release).
KeyStroke sgrMouse(const std::string& complete) {
    char finalByte = complete.back();
    if (complete.size() < 9 || (finalByte != 'M' && finalByte != 'm')) return KeyStroke();
    int numbers[3] = {0, 0, 0};
    int count = 0;
    bool digit = false;
    for (std::size_t i = 3; i + 1 < complete.size(); ++i) {
        char c = complete[i];
        if (c >= '0' && c <= '9') {
            if (count >= 3 || numbers[count] > 100000) return KeyStroke();
            numbers[count] = numbers[count] * 10 + (c - '0');
            digit = true;
        } else if (c == ';' && digit && count < 2) {
            ++count;
            digit = false;
        } else {
            return KeyStroke();
        }
    }
    if (!digit || count != 2) return KeyStroke();
    return mouseReport(numbers[0], numbers[1], numbers[2], finalByte == 'm');
}

}  // namespace

int altScanCode(unsigned char byte) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
    for (const KeyRow& row : altRows)
        for (int i = 0; row.keys[i] != 0; ++i)
            if (row.keys[i] == byte) return row.firstScanCode + i;
    return 0;
}

KeyStroke keyForScanCode(int scanCode) {
    for (int i = 0; i < modifiedFormCount; ++i) {
        const ModifiedForms& forms = modifiedForms[i];
        std::uint8_t modifiers = 0;
        if (scanCode == forms.plain) modifiers = 0;
        else if (scanCode == forms.shift) modifiers = shiftModifier;
        else if (scanCode == forms.ctrl) modifiers = ctrlModifier;
        else if (scanCode == forms.alt) modifiers = altModifier;
        else continue;
        if (i < 12) return named(KeyName::Function, static_cast<std::uint8_t>(i + 1), modifiers);
        KeyName name = formNames[i - 12];
        if (name == KeyName::Tab) modifiers |= shiftModifier;  // the PC's Tab code is Shift-Tab's
        return named(name, 0, modifiers);
    }
    if (scanCode == altBackspaceScanCode) return named(KeyName::Backspace, 0, altModifier);
    for (const KeyRow& row : altRows) {
        for (int i = 0; row.keys[i] != 0; ++i) {
            if (row.firstScanCode + i != scanCode) continue;
            KeyStroke key = named(KeyName::Character, 0, altModifier);
            key.character = static_cast<unsigned char>(row.keys[i]);
            return key;
        }
    }
    return KeyStroke();
}

int pcKeyValue(const KeyStroke& key) {
    static const char keypadCharacters[] = "0123456789*+,-./\r=";
    if (key.name >= KeyName::Keypad0 && key.name <= KeyName::KeypadEqual)
        return keypadCharacters[static_cast<int>(key.name) - static_cast<int>(KeyName::Keypad0)];
    if (key.name == KeyName::Backspace) return 8;
    if (key.name == KeyName::Tab && key.modifiers == 0) return 9;
    int index = formsIndex(key);
    if (index < 0) return 0;
    const ModifiedForms& forms = modifiedForms[index];
    if (key.modifiers & ctrlModifier) return scan(forms.ctrl);
    if (key.modifiers & altModifier) return scan(forms.alt);
    if (key.modifiers & shiftModifier) return scan(forms.shift);
    return scan(forms.plain);
}

KeyStroke mouseForX10Bytes(unsigned char button, unsigned char column, unsigned char row) {
    if (button < 32 || column < 33 || row < 33) return KeyStroke();
    KeyStroke key = mouseReport(button - 32, column - 32, row - 32, false);
    // This form names no button at a release: low bits 3 without motion.
    if (key.name == KeyName::Mouse && !key.mouse.motion && key.mouse.button == 0) key.mouse.pressed = false;
    return key;
}

KeyStroke keyForSequence(const std::string& complete,
                         const std::vector<std::pair<std::string, int>>& extraSequences) {
    for (const auto& [bytes, code] : extraSequences)
        if (bytes == complete) return keyForScanCode(code);
    for (const KeySequence& entry : keySequences)
        if (complete == entry.bytes) return named(entry.name, entry.function, entry.modifiers);
    if (complete.size() < 4) return KeyStroke();
    if (complete.compare(0, 3, "\033[<") == 0) return sgrMouse(complete);

    char introducer = complete[1];
    char finalByte = complete.back();
    std::string parameters = complete.substr(2, complete.size() - 3);
    int first, second, count;
    if (!parseParameters(parameters, first, second, count)) return KeyStroke();

    auto baseKey = [&extraSequences](const std::string& base, std::uint8_t modifiers) {
        for (const auto& [bytes, code] : extraSequences) {
            if (bytes != base) continue;
            KeyStroke key = keyForScanCode(code);
            key.modifiers |= modifiers;
            return key;
        }
        for (const KeySequence& entry : keySequences)
            if (base == entry.bytes && !isReport(entry.name))
                return named(entry.name, entry.function, static_cast<std::uint8_t>(entry.modifiers | modifiers));
        return KeyStroke();
    };

    if (introducer == '[' && (finalByte == '~' || finalByte == '^' || finalByte == '$' || finalByte == '@')) {
        // xterm: CSI n ; m ~.  rxvt: CSI n ^ (Ctrl), CSI n $ (Shift), CSI n @ (both).
        std::uint8_t modifiers = finalByte == '^' ? ctrlModifier : finalByte == '$' ? shiftModifier
                               : finalByte == '@' ? ctrlModifier | shiftModifier : 0;
        if (count == 2) modifiers |= xtermModifiers(second);
        else if (finalByte == '~') return KeyStroke();
        return baseKey("\033[" + std::to_string(first) + "~", modifiers);
    }
    bool letter = (finalByte >= 'A' && finalByte <= 'Z') || (finalByte >= 'a' && finalByte <= 'z');
    if (!letter) return KeyStroke();
    // A cursor position report from the first column, as a late reply to
    // zerak's question after a resize comes: on row 1 it would read as F3
    // with no modifier, which no key sends as CSI 1 ; 1 R.
    if (introducer == '[' && finalByte == 'R' && count == 2 && second == 1) return KeyStroke();
    // xterm: CSI 1 ; m X, and SS3 m X from older versions.
    int modifierParameter;
    if (count == 2 && first == 1) modifierParameter = second;
    else if (count == 1 && introducer == 'O') modifierParameter = first;
    else return KeyStroke();
    std::uint8_t modifiers = xtermModifiers(modifierParameter);
    KeyStroke key = baseKey(std::string("\033[") + finalByte, modifiers);
    if (key.name == KeyName::None) key = baseKey(std::string("\033O") + finalByte, modifiers);
    return key;
}
