// zhelp's logic: the three help pages of the shell, shown in the colours found
// under the cursor, each ended by a pause for any key.
#pragma once

// Shows the pages and ends the program after the last pause.
[[noreturn]] void showHelp();
