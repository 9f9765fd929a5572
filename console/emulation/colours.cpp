// PC colours for the colours a command asks for. The palette's values are
// those of the PC's sixteen colours; the nearest is by RGB distance.
#include "console/emulation/colours.h"

#include "console/model/pc_colours.h"

int nearestPcColour(int red, int green, int blue) {
    int best = 0;
    long bestDistance = -1;
    for (int colour = 0; colour < 16; ++colour) {
        long dr = red - pcRgb[colour][0], dg = green - pcRgb[colour][1], db = blue - pcRgb[colour][2];
        long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = colour;
        }
    }
    return best;
}

// The xterm 256-colour palette's entries 16-255 as RGB.
void xtermColourRgb(int index, int& red, int& green, int& blue) {
    if (index >= 232) {
        red = green = blue = 8 + 10 * (index - 232);
        return;
    }
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    index -= 16;
    red = levels[index / 36];
    green = levels[(index / 6) % 6];
    blue = levels[index % 6];
}

// -1 stands for the default colour.
int pcColourOf(const VTermColor& colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        int index = colour.indexed.idx;
        if (index < 8) return ansiToPc[index];
        if (index < 16) return ansiToPc[index - 8] + 8;
        int red, green, blue;
        xtermColourRgb(index, red, green, blue);
        return nearestPcColour(red, green, blue);
    }
    return nearestPcColour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}
