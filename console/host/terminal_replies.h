// The terminal's replies to zhelp's and zerak's questions, read out of what came from it:
// pure, each takes its reply out of the bytes and leaves the rest (keys
// typed ahead) in place.
#pragma once

#include <string>

// The cursor position report, ESC [ row ; column R; false while none has come.
bool takeCursorPositionReply(std::string& received, int& row, int& column);
// zerak's report of the cell attribute under the cursor, ESC [ > 437 ; n n.
bool takeCellAttributeReply(std::string& received, int& attribute);
// The cursor position report of a cursor in the first column, ESC [ row ; 1 R,
// which no key sends (a modified F3 is ESC [ 1 ; 2-16 R), outside a
// bracketed paste (inPaste: one was open before these bytes); false while
// none has come.
bool takeCursorRowReply(std::string& received, int& row, bool inPaste = false);
