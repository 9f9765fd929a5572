// Zerak's switches and the user's colours: program-wide data that the main
// program owns and sets, and that entry/ reads. Nothing but the table here, so
// that readers of the settings need none of the shell's procedures.
#pragma once

#include <cstdint>

struct ShellSettingsTable {
    std::int16_t pathDisplay;    // 1: the current folder is shown on the status line
    std::int16_t autoClear;      // 1: the screen is cleared before each status line after lines ran
    std::int16_t dateTime;       // 1: date and time on the status line, kept current while typing
    std::int16_t deleteConfirm;  // 1: a line containing "DEL " runs only after "Y"
    std::int16_t foreground;     // the user's colours, 0-15, from the colour capture
    std::int16_t background;
};

extern ShellSettingsTable ShellSettings;
