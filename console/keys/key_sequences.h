// The key decoder's knowledge of terminals, apart from its state machine: the
// table of escape sequences for the PC's special keys and the xterm and rxvt
// modifier rules over it (key_sequences.cpp).
#pragma once

#include <string>
#include <utility>
#include <vector>

// A key value: 1-255 is a character code, 256 and up a key that gives no
// character (256 + its scan code).
constexpr int scanKey(int scanCode) { return 256 + scanCode; }

// The key for a complete sequence, or 0 if it is none: the terminfo strings,
// then the table, then the modified forms of the table's keys.
int keyForSequence(const std::string& complete,
                   const std::vector<std::pair<std::string, int>>& extraSequences);
// The scan code of Alt with the character's key, or 0 when it has none.
int altScanCode(unsigned char byte);
