// A command's output emulated into the console's cells: the emulation starts
// at the console's cursor in its colours, takes the command's bytes, owes the
// command replies, and encodes keys as the command's terminal would send them.
// Only emulation/ knows the emulator library.
#pragma once

#include <cstddef>
#include <string>

#include "console/console.h"
#include "console/keys/key_decoder.h"

// What waits to be written to a command that does not read is capped, so a
// key storm or a flood of queries cannot grow memory without bound.
constexpr std::size_t pendingInputLimit = 1 << 20;

// plainTextShortcut false: every byte through the emulator, to compare the two.
void startEmulation(bool plainTextShortcut);
void feedEmulator(const char* bytes, std::size_t length);
// What the emulator owes the command (answers to its queries, encoded keys).
std::string& emulatorReplies();
// The console's size changed while a command runs (the cells already
// reshaped): the emulator and the main screen's saved cells take it too, the
// cursor where the cells put it.
void resizeEmulation(int oldRows, int oldColumns);
// Leaves the alternate screen if the command left it on; frees the emulator.
void stopEmulation();

// The key encoder: a decoded key or report appended to out as the bytes the
// command's terminal sends for it in the modes the command has set
// (application cursor keys and keypad, the mouse, focus, bracketed paste);
// Backspace as the command's erase character. A report the command did not
// ask for gives nothing.
void appendKeyForCommand(std::string& out, const DecodedKey& key, unsigned char eraseCharacter);
// What the command has asked its terminal to send (the mouse, focus reports,
// the keypad's forms, paste markers).
TerminalInputModes commandInputModes();
bool commandAsksForBracketedPaste();
