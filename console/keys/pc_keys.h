// The PC's special keys as scan codes: each one alone and with Shift, Ctrl or
// Alt, and Alt with the letter and digit keys. Shared by the key decoder
// (terminal bytes to keys) and the key encoder (keys back to bytes).
#pragma once

// The PC scan codes of each special key alone and with Shift, Ctrl or Alt.
// The cursor block has no Shift codes of its own: Shift gives the plain key.
struct ModifiedForms {
    int plain, shift, ctrl, alt;
};

// F1-F12, then Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del, and
// Shift-Tab; the key encoder keeps this order.
constexpr ModifiedForms modifiedForms[] = {
    {59, 84, 94, 104},   {60, 85, 95, 105},   {61, 86, 96, 106},   {62, 87, 97, 107},
    {63, 88, 98, 108},   {64, 89, 99, 109},   {65, 90, 100, 110},  {66, 91, 101, 111},
    {67, 92, 102, 112},  {68, 93, 103, 113},  {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 71, 119, 151},  {72, 72, 141, 152},  {73, 73, 132, 153},  {75, 75, 115, 155},
    {77, 77, 116, 157},  {79, 79, 117, 159},  {80, 80, 145, 160},  {81, 81, 118, 161},
    {82, 82, 146, 162},  {83, 83, 147, 163},  {15, 15, 148, 165},
};
constexpr int modifiedFormCount = sizeof modifiedForms / sizeof modifiedForms[0];

// A key whose character the PC screen cannot hold (outside code page 437, or
// bytes that are no UTF-8 at all). It takes the keyboard's overrun code,
// which no key makes; the key text carries the bytes typed after it, so that
// a command given the key gets them as they came.
constexpr int refusedKeyScanCode = 255;

// Alt with a letter or digit key (Esc and the character): the scan codes run
// along the rows of the PC keyboard.
struct KeyRow {
    const char* keys;
    int firstScanCode;
};

constexpr KeyRow altRows[] = {
    {"1234567890-=", 120}, {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44},
};
