// The key encoder: keys that zerak read before a command asked for them go to
// the command as its terminal would have sent them. Special keys are encoded
// by the emulator, in the modes the command has set (application cursor keys,
// for one) and with their modifiers; characters go as themselves, or as UTF-8.
#include <string>

#include "console/emulation/emulation.h"
#include "console/emulation/state.h"
#include "console/keys/cp437.h"
#include "console/keys/pc_keys.h"

namespace {

// The emulator's key for each of modifiedForms' keys, in its order.
constexpr int emulatorKeys[] = {
    VTERM_KEY_FUNCTION(1), VTERM_KEY_FUNCTION(2),  VTERM_KEY_FUNCTION(3),  VTERM_KEY_FUNCTION(4),
    VTERM_KEY_FUNCTION(5), VTERM_KEY_FUNCTION(6),  VTERM_KEY_FUNCTION(7),  VTERM_KEY_FUNCTION(8),
    VTERM_KEY_FUNCTION(9), VTERM_KEY_FUNCTION(10), VTERM_KEY_FUNCTION(11), VTERM_KEY_FUNCTION(12),
    VTERM_KEY_HOME,        VTERM_KEY_UP,           VTERM_KEY_PAGEUP,       VTERM_KEY_LEFT,
    VTERM_KEY_RIGHT,       VTERM_KEY_END,          VTERM_KEY_DOWN,         VTERM_KEY_PAGEDOWN,
    VTERM_KEY_INS,         VTERM_KEY_DEL,          VTERM_KEY_TAB,
};
static_assert(sizeof emulatorKeys / sizeof emulatorKeys[0] == modifiedFormCount);
constexpr int shiftTabIndex = modifiedFormCount - 1;  // Tab with Shift even alone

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
    for (int i = 0; i < modifiedFormCount; ++i) {
        const ModifiedForms& forms = modifiedForms[i];
        int modifiers = i == shiftTabIndex ? VTERM_MOD_SHIFT : VTERM_MOD_NONE;
        if (scanCode == forms.plain) modifiers |= VTERM_MOD_NONE;
        else if (scanCode == forms.shift) modifiers |= VTERM_MOD_SHIFT;
        else if (scanCode == forms.ctrl) modifiers |= VTERM_MOD_CTRL;
        else if (scanCode == forms.alt) modifiers |= VTERM_MOD_ALT;
        else continue;
        appendEmulatorBytes(out, [&] {
            vterm_keyboard_key(emulation.terminal, static_cast<VTermKey>(emulatorKeys[i]),
                               static_cast<VTermModifier>(modifiers));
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
    int scanCode = key.size() >= 2 ? static_cast<unsigned char>(key[1]) : 0;
    if (scanCode == refusedKeyScanCode) {
        out.append(key, 2, std::string::npos);  // what was typed, as it came
        return;
    }
    if (key.size() != 2 || emulation.terminal == nullptr) return;
    if (scanCode == altBackspaceScanCode) {
        out += "\033\x7f";  // as terminals send it
        return;
    }
    if (!appendSpecialKey(out, scanCode)) appendAltKey(out, scanCode);
}

bool commandAsksForBracketedPaste() {
    if (emulation.terminal == nullptr) return false;
    // The emulator says it only by what it would send at a paste's start.
    std::string marker;
    appendEmulatorBytes(marker, [] { vterm_keyboard_start_paste(emulation.terminal); });
    return !marker.empty();
}
