// The bytes that set the terminal's modes and give it back, made from the
// console's state alone (no I/O): the input modes asked of it for a running
// command, what it is sent again when it returns after a stop, and what it
// is sent on every way out. The backend is handed them finished, so that a
// signal handler only writes a buffer made before.
#pragma once

#include <string>

#include "console/keys/key_stroke.h"
#include "console/system/system.h"

extern const char bracketedPasteOn[];
extern const char bracketedPasteOff[];
// The mouse in every mode off, focus reports off, the numeric keypad.
extern const char inputModesOff[];

// What asks the terminal for modes (bracketed paste apart: it is zerak's own).
std::string inputModesOn(const TerminalInputModes& modes);

// What the bytes of the way out are made from.
struct RestoreState {
    bool host = true;          // zerak's own terminal; false: a guest's screen
    bool inputAsked = false;   // some input mode is on for a running command
    int cursorRow = 1, cursorColumn = 1;
    int screenRows = 25;       // the console's rows
    int terminalRows = 25;     // the terminal's
    std::string cursorStyleReset;  // gives the terminal its own cursor back
    std::string lastBytes;     // sent last before the cursor is shown (the title popped)
    std::string showCursor;
    TerminalInputModes input;  // asked of the terminal for a running command
    bool operator==(const RestoreState&) const = default;
};

// The bytes of the way out: attributes, bracketed paste and the input modes
// off, the scroll region reset, the cursor where exit puts it, its shape, the
// last bytes, and the cursor shown. All but the last part are cut at
// restoreBytesLimit - 1 bytes. Returns the length written into buffer.
constexpr int restoreBytesLimit = 192;
int buildRestoreBytes(const RestoreState& state, TerminalExit exit, char* buffer, int size);
// What a terminal that comes back after a stop is asked for again (empty
// for a guest's screen).
std::string returnBytes(const RestoreState& state);
