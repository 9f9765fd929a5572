// Zerak's program-wide settings and flags, owned by the main program: the
// switches, the user's colours, the state of the line being processed, and
// the shell's own procedures that other folders call.
#pragma once

#include <cstdint>

#include "console/console.h"

struct ShellSettingsTable {
    std::int16_t pathDisplay;    // 1: the current folder is shown on the status line
    std::int16_t autoClear;      // 1: the screen is cleared before each status line after lines ran
    std::int16_t dateTime;       // 1: date and time on the status line, kept current while typing
    std::int16_t deleteConfirm;  // 1: a line containing "DEL " runs only after "Y"
    std::int16_t foreground;     // the user's colours, 0-15, from the colour capture
    std::int16_t background;
};

extern ShellSettingsTable ShellSettings;

// Number of lines the last entry produced; 0 after an empty or aborted entry.
extern std::int16_t lastEntryCount;
// 1 while readKeyWithClock keeps date and time current on row 24.
extern std::int16_t liveClock;

// The line being processed.
extern Text currentCommand;
extern Text upperCommand;
extern std::int16_t passOn;
extern std::int16_t pauseAfter;

// The pause marker appended for a trailing ";", and editLine's escape marker.
inline const Text pauseMarker = " _PAUSE_";
inline const Text escapeMarker = "_ESC_";

void captureColours();
[[noreturn]] void leaveShell();
void handleBuiltins();
void showSettings();
Text onOffText(const Text& label, int value);

// Start-up values and banner, then the main loop; never returns.
[[noreturn]] void runShell();
