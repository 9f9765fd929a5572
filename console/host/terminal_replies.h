// The terminal's replies to zhelp's questions, read out of what came from it:
// pure, each takes its reply out of the bytes and leaves the rest (keys
// typed ahead) in place.
#pragma once

#include <string>

// The cursor position report, ESC [ row ; column R; false while none has come.
bool takeCursorPositionReply(std::string& received, int& row, int& column);
// zerak's report of the cell attribute under the cursor, ESC [ > 437 ; n n.
bool takeCellAttributeReply(std::string& received, int& attribute);
