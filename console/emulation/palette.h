// Colours of command output as the 16 PC colours: the xterm 256-colour
// palette as RGB, and the PC colour nearest to an RGB colour as the eye
// judges it.
#pragma once

// Red, green and blue 0-255 of xterm palette entry 0-255 (16-231 the
// 6x6x6 cube, 232-255 the greys; 0-15 as the PC shows them).
void xtermColourRgb(int index, int& red, int& green, int& blue);

// The PC colour 0-15 nearest to an RGB colour, by the CIE94 colour
// difference in CIELAB: plain RGB distance would make the pure bright
// colours dark ones.
int nearestPcColour(int red, int green, int blue);

// The PC colour 0-15 for xterm palette entry 0-255.
int pcColourOfXterm(int index);
