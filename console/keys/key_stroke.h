// A key as a command's terminal takes it: which key with which modifiers, or
// which character, or a report the terminal sent (the mouse, focus, a paste's
// start and end). The key decoder makes them from the host terminal's bytes,
// the key encoder sends them in a command's modes. Unlike the PC key codes
// that the prompt reads, nothing is folded: Shift-Up, the keypad's keys, Alt
// with a capital and Ctrl-J stay what they were.
#pragma once

#include <cstdint>

enum class KeyName : std::uint8_t {
    None,       // nothing a command's terminal would send
    Character,  // character holds the Unicode character (control codes included)
    Bytes,      // the key text's bytes after its code, as typed (a refused character)
    Backspace,  // sent as the command's erase character
    Tab,        // only with a modifier: plain Tab is the character 9
    Up, Down, Left, Right, Insert, Delete, Home, End, PageUp, PageDown,
    Function,   // function holds its number, 1-12
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadMultiply, KeypadPlus, KeypadComma, KeypadMinus, KeypadPeriod, KeypadDivide,
    KeypadEnter, KeypadEqual,
    // Reports rather than keys: never queued for the prompt.
    Mouse, FocusIn, FocusOut, PasteStart, PasteEnd,
};

// Modifier bits as xterm numbers them (its parameter is 1 + these), which
// are also the emulator's.
constexpr std::uint8_t shiftModifier = 1;
constexpr std::uint8_t altModifier = 2;
constexpr std::uint8_t ctrlModifier = 4;

// One mouse report in the host terminal's cells, counted from 1.
struct MouseReport {
    std::uint8_t button = 0;  // 1-3 the buttons, 4-7 the wheel, 0 none (a release that names none)
    bool pressed = false;     // false: a release
    bool motion = false;      // the pointer moved (with button held, or none)
    int row = 0, column = 0;
};

struct KeyStroke {
    KeyName name = KeyName::None;
    std::uint8_t modifiers = 0;
    std::uint8_t function = 0;
    char32_t character = 0;
    MouseReport mouse;
};

inline bool isReport(KeyName name) { return name >= KeyName::Mouse; }

// What a terminal is asked to send besides keys, as a command asks its own:
// mouse reports (1000 clicks, 1002 drags too, 1003 all motion), focus
// reports (1004), the keypad's application forms (ESC =) and paste markers
// (2004).
enum class MouseTracking : std::uint8_t { None, Clicks, Drags, Motion };
struct TerminalInputModes {
    MouseTracking mouse = MouseTracking::None;
    bool focusEvents = false;
    bool applicationKeypad = false;
    bool bracketedPaste = false;
    bool operator==(const TerminalInputModes&) const = default;
};
