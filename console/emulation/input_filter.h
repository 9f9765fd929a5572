// What the input filter's files share among themselves: the limits of what
// the emulator can hold, the hand-over of what was filtered, and the steps of
// the byte stream that other files take (sequences whole, the clipboard watch).
#pragma once

#include <cstddef>
#include <string>

// Control sequences keep at most 16 parameters: the emulator cannot take
// more. A parameter keeps at most 9 significant digits (the emulator's number
// overflows beyond 31 bits, and any screen is far smaller than the 9-digit
// number that a longer one stops at) and one leading zero, which bounds what
// a held sequence can grow to.
constexpr int emulatorParameterLimit = 16;
constexpr int emulatorParameterDigits = 9;
constexpr std::size_t heldSequenceLimit = 256;  // leaders and intermediates past it are dropped

// Gives the emulator what was filtered so far (filter_guard.cpp).
void writeToEmulator(std::string& out);
// The end of an escape sequence or of a control sequence held whole, mended
// where the emulator would take it otherwise than terminals (filter_sequences.cpp).
void finishEscape(unsigned char final, std::string& out);
void finishControlSequence(unsigned char final, std::string& out);
// Follows the command's operating system commands for a clipboard write (filter_clipboard.cpp).
void watchSystemString(unsigned char byte);
