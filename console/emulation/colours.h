// A command's colours as PC colours: the sixteen ANSI colours by their order,
// the rest of the 256-colour palette and direct RGB colours by the nearest
// PC colour (console/emulation/palette.h).
#pragma once

#include <vterm.h>

// The PC colour for the emulator's colour; -1 stands for the default colour.
int pcColourOf(const VTermColor& colour);
