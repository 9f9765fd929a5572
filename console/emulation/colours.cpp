// A command's colours as PC colours: the sixteen ANSI colours by their order,
// the rest of the 256-colour palette and direct RGB colours by the nearest
// PC colour as the palette judges it.
#include "console/emulation/colours.h"

#include "console/emulation/palette.h"

// -1 stands for the default colour.
int pcColourOf(const VTermColor& colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return pcColourOfXterm(colour.indexed.idx);
    return nearestPcColour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}
