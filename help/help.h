// zhelp's logic: the three help pages of the shell, shown in the colours found
// under the cursor, each ended by a pause for any key.
#pragma once

#include "console/text.h"

// Shows the pages and ends the program after the last pause.
[[noreturn]] void showHelp();

// One help line from the cursor, on as many rows as the screen's width needs,
// broken after the last space that fits (a word too long for a row is cut);
// the rows after the first keep the line's indentation. The cursor ends at
// the start of the row below the line's last.
void writeHelpLine(const Text& line);
