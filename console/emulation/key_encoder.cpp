// The key encoder: keys that zerak read before a command asked for them go to
// the command as its terminal would have sent them. Special keys are encoded
// by the emulator, in the modes the command has set (application cursor keys,
// for one) and with their modifiers; characters go as themselves, or as UTF-8.
#include <string>

#include "console/emulation/emulation.h"
#include "console/emulation/state.h"
#include "console/keys/cp437.h"

namespace {

// A special key and its PC scan codes alone and with Shift, Ctrl or Alt, as
// the key decoder gives them (the cursor block's Shift codes are its plain ones).
struct SpecialKey {
    int key;  // a VTermKey
    VTermModifier plainModifiers;
    int plain, shift, ctrl, alt;
};

constexpr SpecialKey specialKeys[] = {
    {VTERM_KEY_FUNCTION(1), VTERM_MOD_NONE, 59, 84, 94, 104},
    {VTERM_KEY_FUNCTION(2), VTERM_MOD_NONE, 60, 85, 95, 105},
    {VTERM_KEY_FUNCTION(3), VTERM_MOD_NONE, 61, 86, 96, 106},
    {VTERM_KEY_FUNCTION(4), VTERM_MOD_NONE, 62, 87, 97, 107},
    {VTERM_KEY_FUNCTION(5), VTERM_MOD_NONE, 63, 88, 98, 108},
    {VTERM_KEY_FUNCTION(6), VTERM_MOD_NONE, 64, 89, 99, 109},
    {VTERM_KEY_FUNCTION(7), VTERM_MOD_NONE, 65, 90, 100, 110},
    {VTERM_KEY_FUNCTION(8), VTERM_MOD_NONE, 66, 91, 101, 111},
    {VTERM_KEY_FUNCTION(9), VTERM_MOD_NONE, 67, 92, 102, 112},
    {VTERM_KEY_FUNCTION(10), VTERM_MOD_NONE, 68, 93, 103, 113},
    {VTERM_KEY_FUNCTION(11), VTERM_MOD_NONE, 133, 135, 137, 139},
    {VTERM_KEY_FUNCTION(12), VTERM_MOD_NONE, 134, 136, 138, 140},
    {VTERM_KEY_HOME, VTERM_MOD_NONE, 71, 71, 119, 151},
    {VTERM_KEY_UP, VTERM_MOD_NONE, 72, 72, 141, 152},
    {VTERM_KEY_PAGEUP, VTERM_MOD_NONE, 73, 73, 132, 153},
    {VTERM_KEY_LEFT, VTERM_MOD_NONE, 75, 75, 115, 155},
    {VTERM_KEY_RIGHT, VTERM_MOD_NONE, 77, 77, 116, 157},
    {VTERM_KEY_END, VTERM_MOD_NONE, 79, 79, 117, 159},
    {VTERM_KEY_DOWN, VTERM_MOD_NONE, 80, 80, 145, 160},
    {VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE, 81, 81, 118, 161},
    {VTERM_KEY_INS, VTERM_MOD_NONE, 82, 82, 146, 162},
    {VTERM_KEY_DEL, VTERM_MOD_NONE, 83, 83, 147, 163},
    {VTERM_KEY_TAB, VTERM_MOD_SHIFT, 15, 15, 148, 165},  // Shift-Tab
};

// Alt with a letter or digit key: the scan codes run along the keyboard's rows.
struct KeyRow {
    const char* keys;
    int firstScanCode;
};

constexpr KeyRow altRows[] = {
    {"1234567890-=", 120}, {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44},
};

// Whatever the emulator sends while encoding is taken out of its replies.
template <typename Encode>
void appendEmulatorBytes(std::string& out, Encode encode) {
    std::string& replies = emulation.repliesToSend;
    std::size_t before = replies.size();
    encode();
    out.append(replies, before, std::string::npos);
    replies.resize(before);
}

bool appendSpecialKey(std::string& out, int scanCode) {
    for (const SpecialKey& entry : specialKeys) {
        int modifiers = entry.plainModifiers;
        if (scanCode == entry.plain) modifiers |= VTERM_MOD_NONE;
        else if (scanCode == entry.shift) modifiers |= VTERM_MOD_SHIFT;
        else if (scanCode == entry.ctrl) modifiers |= VTERM_MOD_CTRL;
        else if (scanCode == entry.alt) modifiers |= VTERM_MOD_ALT;
        else continue;
        appendEmulatorBytes(out, [&] {
            vterm_keyboard_key(emulation.terminal, static_cast<VTermKey>(entry.key), static_cast<VTermModifier>(modifiers));
        });
        return true;
    }
    return false;
}

void appendAltKey(std::string& out, int scanCode) {
    for (const KeyRow& row : altRows) {
        for (int i = 0; row.keys[i] != 0; ++i) {
            if (row.firstScanCode + i != scanCode) continue;
            appendEmulatorBytes(out, [&] {
                vterm_keyboard_unichar(emulation.terminal, static_cast<unsigned char>(row.keys[i]),
                                       VTERM_MOD_ALT);
            });
            return;
        }
    }
}

}  // namespace

void appendKeyForCommand(std::string& out, const Text& key) {
    if (key.size() == 1) {
        unsigned char code = static_cast<unsigned char>(key[0]);
        if (code == 8) out += '\x7f';
        else if (code < 128) out += static_cast<char>(code);
        else appendUtf8(out, cp437ToUnicode[code]);
        return;
    }
    if (key.size() != 2 || emulation.terminal == nullptr) return;
    int scanCode = static_cast<unsigned char>(key[1]);
    if (!appendSpecialKey(out, scanCode)) appendAltKey(out, scanCode);
}
