// A stand-in for the host terminal, for the unit tests and fuzzers: a second
// emulator of its own takes the bytes the renderer sends, as a real terminal
// would, and is compared with the console's cells. Its scrollback (the rows
// pushed off its top) is kept in order, as a terminal's history would be.
#pragma once

#include <string>
#include <vector>

// A host terminal of rows x columns, blank; the next frame is drawn whole.
void openHostTerminal(int rows, int columns);
void closeHostTerminal();
// The terminal's window resized, as its owner does before telling the program.
void resizeHostTerminal(int rows, int columns);
// The renderer's bytes since the last call, taken by the host terminal.
void feedHostTerminal(const std::string& bytes);
// Where the host's cells or cursor differ from what the console's cells say
// the terminal shows (glyph, colours, blink; the cursor when it is shown);
// empty when they agree. Only while the terminal holds the whole console.
std::string hostDifference();
// The host's rows as text (UTF-8), for messages.
std::string hostRowText(int row);
// The rows the host pushed into its scrollback, oldest first, as text with
// trailing blanks cut.
const std::vector<std::string>& hostScrollback();
