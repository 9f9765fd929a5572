// The PC's sixteen colours: their order among the ANSI colour numbers and
// their RGB values. Shared by the renderer (PC to ANSI) and the emulation
// (a command's colours to PC).
#pragma once

// PC colour numbers 0-7 in ANSI order. The table is its own inverse, so it
// maps ANSI to PC as well as PC to ANSI.
constexpr int ansiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int pcRgb[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};
