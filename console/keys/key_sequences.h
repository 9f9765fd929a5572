// The key decoder's knowledge of terminals, apart from its state machine: the
// table of escape sequences for the special keys and the xterm and rxvt
// modifier rules over it, the mouse's reports, and what each key is among the
// PC's key codes (key_sequences.cpp).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "console/keys/key_stroke.h"

// A key value: 1-255 is a character code, 256 and up a key that gives no
// character (256 + its scan code).
constexpr int scanKey(int scanCode) { return 256 + scanCode; }

// The key for a complete sequence (name None if it is none): the terminfo
// strings (each with the PC scan code it stands for), then the table, then
// the modified forms of the table's keys, then the reports (the mouse in
// xterm's extended form, focus in and out).
KeyStroke keyForSequence(const std::string& complete,
                         const std::vector<std::pair<std::string, int>>& extraSequences);
// The key a PC scan code stands for (name None for a code of no key).
KeyStroke keyForScanCode(int scanCode);
// The PC key value of a named key (not a character or report): the cursor
// block's Shift forms are its plain keys, Ctrl wins over Alt and Alt over
// Shift, and the keypad gives its characters. 0 when the PC has none.
int pcKeyValue(const KeyStroke& key);
// The scan code of Alt with the character's key, or 0 when it has none.
int altScanCode(unsigned char byte);
// A mouse report in the terminal's original form: the three bytes after
// CSI M (each 32 + its value).
KeyStroke mouseForX10Bytes(unsigned char button, unsigned char column, unsigned char row);
