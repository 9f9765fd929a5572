// Colours of command output as PC colours: the xterm 256-colour palette and
// the nearest PC colour by the eye's judgement, over the palette's pure and
// grey entries and some RGB colours.
#include <gtest/gtest.h>

#include "console/emulation/palette.h"
#include "console/model/pc_colours.h"

namespace {

TEST(PaletteTest, XtermPaletteAsRgb) {
    struct { int index, red, green, blue; } cases[] = {
        {16, 0, 0, 0},      {21, 0, 0, 255},     {46, 0, 255, 0},   {196, 255, 0, 0},  {231, 255, 255, 255},
        {17, 0, 0, 95},     {110, 135, 175, 215}, {232, 8, 8, 8},   {244, 128, 128, 128}, {255, 238, 238, 238},
        {1, 170, 0, 0},     {12, 85, 85, 255},
    };
    for (const auto& c : cases) {
        int red, green, blue;
        xtermColourRgb(c.index, red, green, blue);
        EXPECT_EQ(red, c.red) << c.index;
        EXPECT_EQ(green, c.green) << c.index;
        EXPECT_EQ(blue, c.blue) << c.index;
    }
}

TEST(PaletteTest, PureAndGreyEntriesTakeTheirPcColour) {
    struct { int index, colour; } cases[] = {
        // the system colours are the PC's own
        {0, 0}, {1, 4}, {2, 2}, {3, 6}, {4, 1}, {5, 5}, {6, 3}, {7, 7},
        {8, 8}, {9, 12}, {10, 10}, {11, 14}, {12, 9}, {13, 13}, {14, 11}, {15, 15},
        // the cube's full-strength pure colours are the light ones (plain RGB
        // distance made red and green dark)
        {196, 12}, {46, 10}, {226, 14}, {201, 13}, {51, 11}, {231, 15}, {16, 0},
        // pure blue is as dark to the eye as the PC's blue
        {21, 1},
        // weaker pure colours are the dark ones
        {124, 4}, {160, 4}, {34, 2}, {19, 1}, {20, 1}, {37, 3}, {127, 5},
        // the greys: black, dark grey, light grey, white as they grow lighter
        {232, 0}, {235, 0}, {236, 8}, {243, 8}, {244, 7}, {252, 7}, {253, 15}, {255, 15},
    };
    for (const auto& c : cases) EXPECT_EQ(pcColourOfXterm(c.index), c.colour) << "xterm colour " << c.index;
}

TEST(PaletteTest, RgbColoursTakeTheNearestPcColour) {
    struct { int red, green, blue, colour; } cases[] = {
        {0, 0, 0, 0},       {255, 255, 255, 15}, {170, 170, 170, 7}, {85, 85, 85, 8},
        {0, 0, 170, 1},     {255, 0, 0, 12},     {0, 255, 0, 10},    {200, 30, 30, 4},
        {255, 165, 0, 14},  {139, 69, 19, 6},    {128, 0, 128, 5},   {0, 128, 128, 3},
        {100, 149, 237, 9}, {255, 105, 180, 13}, {30, 30, 30, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearestPcColour(c.red, c.green, c.blue), c.colour) << c.red << "," << c.green << "," << c.blue;
        // asked again (the last answer is remembered)
        EXPECT_EQ(nearestPcColour(c.red, c.green, c.blue), c.colour);
    }
}

TEST(PaletteTest, EveryPcColourIsItsOwnNearest) {
    for (int colour = 0; colour < 16; ++colour)
        EXPECT_EQ(nearestPcColour(pcRgb[colour][0], pcRgb[colour][1], pcRgb[colour][2]), colour);
}

}  // namespace
