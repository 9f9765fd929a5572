// The terminal's mode bytes and the bytes of the way out, from the console's
// state alone; see terminal_mode_bytes.h.
#include "console/host/terminal_mode_bytes.h"

const char bracketedPasteOn[] = "\033[?2004h";
const char bracketedPasteOff[] = "\033[?2004l";
const char inputModesOff[] = "\033[?1006l\033[?1003l\033[?1002l\033[?1000l\033[?1004l\033>";

// The mouse's reports always in the extended form (CSI <), whatever the
// command asked for, so that any cell of a wide screen can be told; the
// command gets them in its own form.
std::string inputModesOn(const TerminalInputModes& modes) {
    std::string out = inputModesOff;
    if (modes.mouse != MouseTracking::None) {
        out += modes.mouse == MouseTracking::Clicks ? "\033[?1000h"
             : modes.mouse == MouseTracking::Drags  ? "\033[?1002h"
                                                    : "\033[?1003h";
        out += "\033[?1006h";
    }
    if (modes.focusEvents) out += "\033[?1004h";
    if (modes.applicationKeypad) out += "\033=";
    return out;
}

int buildRestoreBytes(const RestoreState& state, TerminalExit exit, char* buffer, int size) {
    int length = 0;
    int limit = size < restoreBytesLimit ? size : restoreBytesLimit;
    auto add = [&](const char* text) {
        while (*text && length < limit - 1) buffer[length++] = *text++;
    };
    auto addNumber = [&](int number) {
        char digits[12];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0 && count < 11);
        while (count > 0 && length < limit - 1) buffer[length++] = digits[--count];
    };
    add("\033[0m");
    if (state.host) add(bracketedPasteOff);
    if (state.inputAsked) add(inputModesOff);
    add("\033[r");  // resetting the scroll region homes the cursor, so move it after
    int row = state.cursorRow;
    int column = state.cursorColumn;
    bool newLine = false;
    if (exit == TerminalExit::BelowScreen) {
        // The start of a fresh line below all that was drawn: the row under
        // the screen, or on a terminal no taller, the last row scrolled up.
        column = 1;
        row = state.screenRows + 1;
        if (!state.host) {
            row = state.cursorRow + 1;  // a guest drew up to its cursor
            if (state.cursorColumn == 1) --row;
        }
        if (row > state.terminalRows) {
            row = state.terminalRows;
            newLine = true;
        }
    }
    if (row > state.terminalRows) row = state.terminalRows;
    add("\033[");
    addNumber(row);
    add(";");
    addNumber(column);
    add("H");
    if (newLine) add("\n");
    add(state.cursorStyleReset.c_str());
    add(state.lastBytes.c_str());
    // The cursor shown whole, past the cut.
    for (char byte : state.showCursor) {
        if (length >= size) break;
        buffer[length++] = byte;
    }
    return length;
}

std::string returnBytes(const RestoreState& state) {
    if (!state.host) return {};
    // The shell in between turned bracketed paste off; zerak's keys want it
    // back, and a running command what it asked for.
    std::string bytes = bracketedPasteOn;
    if (state.inputAsked) bytes += inputModesOn(state.input);
    return bytes;
}
