// Zerak's program-wide flags, owned by the main program: the state of the
// line being processed and the shell's own procedures that other folders
// call. The switches and colours are in shell/settings.h.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "shell/settings.h"


// Number of lines the last entry produced; 0 after an empty or aborted entry.
extern std::int16_t lastEntryCount;

// The line being processed.
extern Text currentCommand;
extern Text upperCommand;
extern std::int16_t passOn;
extern std::int16_t pauseAfter;

void captureColours();
[[noreturn]] void leaveShell();
void handleBuiltins();
void showSettings();
// The banner's five rows from the cursor, cut at the screen's right edge.
void showBanner();
Text onOffText(const Text& label, int value);

// The history file that --history names (nullptr: ZERAK_HISTORY's, if any).
extern const char* historyFileName;

// Start-up values and banner, then the main loop; never returns.
[[noreturn]] void runShell();
