// Every key by name: the PC's scan codes of the special keys alone and with
// Shift, Ctrl or Alt, Alt with the letter and digit keys, and each key's
// KeyCode as readKeyWithClock gives it. The one place that numbers keys: the
// key decoder and encoder (console/keys/) and the shell's logic read it here.
#pragma once

#include "console/console.h"

// The PC scan codes of each special key alone and with Shift, Ctrl or Alt.
// The cursor block has no Shift codes of its own: Shift gives the plain key.
struct ModifiedForms {
    int plain, shift, ctrl, alt;
};

// F1-F12, then Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del, and
// Tab (whose Shift form is Shift-Tab); the key encoder keeps this order.
enum SpecialKeyRow {
    rowF1, rowF2, rowF3, rowF4, rowF5, rowF6, rowF7, rowF8, rowF9, rowF10, rowF11, rowF12,
    rowHome, rowUp, rowPgUp, rowLeft, rowRight, rowEnd, rowDown, rowPgDn, rowIns, rowDel, rowTab,
};
constexpr ModifiedForms modifiedForms[] = {
    {59, 84, 94, 104},   {60, 85, 95, 105},   {61, 86, 96, 106},   {62, 87, 97, 107},
    {63, 88, 98, 108},   {64, 89, 99, 109},   {65, 90, 100, 110},  {66, 91, 101, 111},
    {67, 92, 102, 112},  {68, 93, 103, 113},  {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 71, 119, 151},  {72, 72, 141, 152},  {73, 73, 132, 153},  {75, 75, 115, 155},
    {77, 77, 116, 157},  {79, 79, 117, 159},  {80, 80, 145, 160},  {81, 81, 118, 161},
    {82, 82, 146, 162},  {83, 83, 147, 163},  {15, 15, 148, 165},
};
constexpr int modifiedFormCount = sizeof modifiedForms / sizeof modifiedForms[0];

// Alt with a letter or digit key (Esc and the character): the scan codes run
// along the rows of the PC keyboard.
struct KeyRow {
    const char* keys;
    int firstScanCode;
};
constexpr KeyRow altRows[] = {
    {"1234567890-=", 120}, {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44},
};
constexpr int altScanCodeOf(char letter) {
    for (const KeyRow& row : altRows)
        for (int i = 0; row.keys[i] != 0; ++i)
            if (row.keys[i] == letter) return row.firstScanCode + i;
    return 0;
}
// Alt-Backspace, which the PC's keyboard gives its own scan code.
constexpr int altBackspaceScanCode = 14;

// ---- KeyCodes ----------------------------------------------------------------

// A key that gives no character: 255 plus its scan code (F3 is 316, Up 327).
constexpr KeyCode extendedKeyCode(int scanCode) { return static_cast<KeyCode>(255 + scanCode); }
constexpr KeyCode plainKey(SpecialKeyRow row) { return extendedKeyCode(modifiedForms[row].plain); }
constexpr KeyCode shiftKey(SpecialKeyRow row) { return extendedKeyCode(modifiedForms[row].shift); }
constexpr KeyCode ctrlKey(SpecialKeyRow row) { return extendedKeyCode(modifiedForms[row].ctrl); }
constexpr KeyCode altKey(SpecialKeyRow row) { return extendedKeyCode(modifiedForms[row].alt); }
constexpr KeyCode altLetterKey(char letter) { return extendedKeyCode(altScanCodeOf(letter)); }
// Ctrl with a letter gives the control character: Ctrl-A is 1, Ctrl-Z 26.
constexpr KeyCode ctrlLetterKey(char letter) { return static_cast<KeyCode>(letter - 'A' + 1); }

constexpr KeyCode keyBackspace = 8;
constexpr KeyCode keyTab = 9;
constexpr KeyCode keyEnter = 13;
constexpr KeyCode keyEsc = 27;
constexpr KeyCode keyCtrlUnderscore = 31;  // Ctrl-_ (and Ctrl-/ on many terminals)
constexpr KeyCode keyF1 = plainKey(rowF1);
constexpr KeyCode keyF3 = plainKey(rowF3);
constexpr KeyCode keyF7 = plainKey(rowF7);
constexpr KeyCode keyF8 = plainKey(rowF8);
constexpr KeyCode keyHome = plainKey(rowHome);
constexpr KeyCode keyUp = plainKey(rowUp);
constexpr KeyCode keyPgUp = plainKey(rowPgUp);
constexpr KeyCode keyLeft = plainKey(rowLeft);
constexpr KeyCode keyRight = plainKey(rowRight);
constexpr KeyCode keyEnd = plainKey(rowEnd);
constexpr KeyCode keyDown = plainKey(rowDown);
constexpr KeyCode keyPgDn = plainKey(rowPgDn);
constexpr KeyCode keyIns = plainKey(rowIns);
constexpr KeyCode keyDel = plainKey(rowDel);
constexpr KeyCode keyShiftTab = shiftKey(rowTab);
constexpr KeyCode keyCtrlLeft = ctrlKey(rowLeft);
constexpr KeyCode keyCtrlRight = ctrlKey(rowRight);
constexpr KeyCode keyAltBackspace = extendedKeyCode(altBackspaceScanCode);

// A key that is no CP437 character: a character beyond the code page, or
// bytes that are no UTF-8 at all. It takes the keyboard's overrun code,
// which no key makes; the decoder's key text carries the bytes typed after
// it, so that a command given the key gets them as they came, and pollKey
// makes the character of them. keyUnholdable is what is left for the
// editor: bytes that are no UTF-8, refused with the beep.
constexpr int refusedKeyScanCode = 255;
constexpr KeyCode keyUnholdable = extendedKeyCode(refusedKeyScanCode);
// A control character in a paste at the prompt (Esc, BEL, Backspace, a C1
// control, a key's escape sequence), where a paste must be text: the prompt
// refuses the paste it came in. Code 254, which no key makes either.
constexpr int pastedControlScanCode = 254;
constexpr KeyCode keyPastedControl = extendedKeyCode(pastedControlScanCode);
// A paste's end marker inside a paste at the prompt (pasted text holding
// ESC [ 201 ~, which would end the paste early and make the rest typing):
// the prompt refuses the paste it came in. Code 253, which no key makes.
constexpr int pastedStrayEndScanCode = 253;
constexpr KeyCode keyPastedStrayEnd = extendedKeyCode(pastedStrayEndScanCode);

static_assert(keyF3 == 316 && keyUp == 327 && keyDel == 338 && keyShiftTab == 270);
static_assert(altLetterKey('b') == 303 && altLetterKey('f') == 288 && altLetterKey('d') == 287);
