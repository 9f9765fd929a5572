// A command's colours as PC colours: the sixteen ANSI colours by their order,
// the rest of the 256-colour palette and direct RGB colours by the nearest
// PC colour.
#pragma once

#include <vterm.h>

int nearestPcColour(int red, int green, int blue);
// The xterm 256-colour palette's entries 16-255 as RGB.
void xtermColourRgb(int index, int& red, int& green, int& blue);
// The PC colour for the emulator's colour; -1 stands for the default colour.
int pcColourOf(const VTermColor& colour);
