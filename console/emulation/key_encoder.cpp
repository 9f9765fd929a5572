// The key encoder: every key and report zerak decoded goes to a command as
// its terminal would send it, in the modes the command has set (application
// cursor keys and keypad, the mouse's modes and encoding, focus reports,
// bracketed paste), through the emulator's own encoder, so that whatever the
// host terminal is, the command sees one xterm. Also what the command has
// asked of its terminal's input, read from the emulator.
#include <string>

#include "console/emulation/emulation.h"
#include "console/emulation/state.h"
#include "console/keys/cp437.h"

namespace {

// Whatever the emulator sends while encoding is taken out of its replies.
template <typename Encode>
void appendEmulatorBytes(std::string& out, Encode encode) {
    std::string& replies = emulation.repliesToSend;
    std::size_t before = replies.size();
    encode();
    out.append(replies, before, std::string::npos);
    replies.resize(before);
}

VTermKey emulatorKey(const KeyStroke& key) {
    switch (key.name) {
    case KeyName::Tab: return VTERM_KEY_TAB;
    case KeyName::Up: return VTERM_KEY_UP;
    case KeyName::Down: return VTERM_KEY_DOWN;
    case KeyName::Left: return VTERM_KEY_LEFT;
    case KeyName::Right: return VTERM_KEY_RIGHT;
    case KeyName::Insert: return VTERM_KEY_INS;
    case KeyName::Delete: return VTERM_KEY_DEL;
    case KeyName::Home: return VTERM_KEY_HOME;
    case KeyName::End: return VTERM_KEY_END;
    case KeyName::PageUp: return VTERM_KEY_PAGEUP;
    case KeyName::PageDown: return VTERM_KEY_PAGEDOWN;
    case KeyName::Function:
        return key.function >= 1 && key.function <= 12 ? static_cast<VTermKey>(VTERM_KEY_FUNCTION(key.function))
                                                       : VTERM_KEY_NONE;
    default: break;
    }
    if (key.name >= KeyName::Keypad0 && key.name <= KeyName::KeypadEqual)
        return static_cast<VTermKey>(VTERM_KEY_KP_0 + (static_cast<int>(key.name) - static_cast<int>(KeyName::Keypad0)));
    return VTERM_KEY_NONE;
}

void appendNamedKey(std::string& out, const KeyStroke& key) {
    VTermKey emulated = emulatorKey(key);
    if (emulated == VTERM_KEY_NONE) return;
    bool keypad = key.name >= KeyName::Keypad0 && key.name <= KeyName::KeypadEqual;
    // The keypad's keys go without modifiers, as xterm sends them; its Enter
    // in numeric mode is a carriage return (the emulator would send a line feed).
    auto modifiers = static_cast<VTermModifier>(keypad ? 0 : key.modifiers);
    std::string bytes;
    appendEmulatorBytes(bytes, [&] { vterm_keyboard_key(emulation.terminal, emulated, modifiers); });
    if (key.name == KeyName::KeypadEnter && bytes == "\n") bytes = "\r";
    out += bytes;
}

void appendCharacter(std::string& out, const KeyStroke& key) {
    if (key.modifiers & altModifier) out += '\033';
    if (key.character < 0x80) out += static_cast<char>(key.character);
    else appendUtf8(out, key.character);
}

// A report from the host's cells into the command's: the console sits in the
// host's top left, so the cells are the same, and a click beyond the console
// goes nowhere. Only while the command asks for the mouse.
void appendMouse(std::string& out, const KeyStroke& key) {
    const MouseReport& mouse = key.mouse;
    if (emulation.mouse == MouseTracking::None) return;
    if (mouse.row < 1 || mouse.column < 1 || mouse.row > screenRows || mouse.column > screenColumns) return;
    auto modifiers = static_cast<VTermModifier>(key.modifiers);
    VTerm* terminal = emulation.terminal;
    appendEmulatorBytes(out, [&] {
        vterm_mouse_move(terminal, mouse.row - 1, mouse.column - 1, modifiers);
        if (mouse.motion) return;
        if (mouse.button >= 1 && mouse.button <= 3) {
            unsigned bit = 1u << (mouse.button - 1);
            bool held = (emulation.mouseButtonsHeld & bit) != 0;
            if (held == mouse.pressed) return;  // a press or release the command already has
            emulation.mouseButtonsHeld ^= bit;
            vterm_mouse_button(terminal, mouse.button, mouse.pressed, modifiers);
        } else if (mouse.button == 0 && !mouse.pressed) {
            // A release that names no button releases what is held.
            for (int button = 1; button <= 3; ++button) {
                unsigned bit = 1u << (button - 1);
                if (!(emulation.mouseButtonsHeld & bit)) continue;
                emulation.mouseButtonsHeld &= ~bit;
                vterm_mouse_button(terminal, button, false, modifiers);
            }
        } else if ((mouse.button == 4 || mouse.button == 5) && mouse.pressed) {
            vterm_mouse_button(terminal, mouse.button, true, modifiers);  // the wheel has no release
        }
    });
}

}  // namespace

void appendKeyForCommand(std::string& out, const DecodedKey& key, unsigned char eraseCharacter) {
    const KeyStroke& stroke = key.stroke;
    switch (stroke.name) {
    case KeyName::None: return;
    case KeyName::Character: appendCharacter(out, stroke); return;
    case KeyName::Bytes:
        if (key.text.size() > 2) out.append(key.text, 2, std::string::npos);  // as it came
        return;
    case KeyName::Backspace:
        if (stroke.modifiers & altModifier) out += '\033';
        out += static_cast<char>(eraseCharacter);
        return;
    default: break;
    }
    if (emulation.terminal == nullptr) return;
    switch (stroke.name) {
    case KeyName::Mouse: appendMouse(out, stroke); return;
    case KeyName::FocusIn: appendEmulatorBytes(out, [] { vterm_state_focus_in(emulation.state); }); return;
    case KeyName::FocusOut: appendEmulatorBytes(out, [] { vterm_state_focus_out(emulation.state); }); return;
    case KeyName::PasteStart: appendEmulatorBytes(out, [] { vterm_keyboard_start_paste(emulation.terminal); }); return;
    case KeyName::PasteEnd: appendEmulatorBytes(out, [] { vterm_keyboard_end_paste(emulation.terminal); }); return;
    default: appendNamedKey(out, stroke); return;
    }
}

// The emulator says most modes only by what it would send: a paste's start,
// a focus report, the keypad's 0. The mouse it reports as it changes.
TerminalInputModes commandInputModes() {
    TerminalInputModes modes;
    if (emulation.terminal == nullptr) return modes;
    std::string bytes;
    appendEmulatorBytes(bytes, [] { vterm_keyboard_start_paste(emulation.terminal); });
    modes.bracketedPaste = !bytes.empty();
    bytes.clear();
    appendEmulatorBytes(bytes, [] { vterm_state_focus_in(emulation.state); });
    modes.focusEvents = !bytes.empty();
    bytes.clear();
    appendEmulatorBytes(bytes, [] { vterm_keyboard_key(emulation.terminal, VTERM_KEY_KP_0, VTERM_MOD_NONE); });
    modes.applicationKeypad = bytes.size() > 1;
    modes.mouse = emulation.mouse;
    return modes;
}

bool commandAsksForBracketedPaste() { return commandInputModes().bracketedPaste; }
