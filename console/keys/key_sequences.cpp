// The escape sequences that terminals send for the PC's special keys, and the
// xterm and rxvt modifier rules over them: a complete sequence to its key.
#include "console/keys/key_sequences.h"

#include "console/keys/pc_keys.h"

namespace {

constexpr int scan(int scanCode) { return scanKey(scanCode); }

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
// xterm and rxvt families are derived from these by rule (see keyForSequence).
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

}  // namespace

int altScanCode(unsigned char byte) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
    for (const KeyRow& row : altRows)
        for (int i = 0; row.keys[i] != 0; ++i)
            if (row.keys[i] == byte) return row.firstScanCode + i;
    return 0;
}

// The key for a complete sequence, or 0 if it is none: the terminfo strings,
// then the table, then the modified forms of the table's keys.
int keyForSequence(const std::string& complete,
                   const std::vector<std::pair<std::string, int>>& extraSequences) {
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

    auto baseKey = [&extraSequences](const std::string& base, int modifiers) {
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
