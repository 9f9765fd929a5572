// The cursor's shape on the host terminal, decided from what the system found
// of it: the form the terminal takes (terminfo's word, else its family's
// known form) and what gives the terminal its own cursor back at the end.
#pragma once

#include <string>

#include "console/model/renderer.h"

// terminfoStyles: terminfo has Ss. term: TERM (null when unset); tmux, sty:
// whether TMUX and STY are set. tmux takes DECSCUSR whatever TERM says (and
// screen under TMUX or STY), the Linux console its own cursor-size sequence.
CursorShapeForm cursorShapeFormFor(bool terminfoStyles, const char* term, bool tmux, bool sty);
// terminfo's Se, unless it is a DECSCUSR of a fixed shape (xterm's says
// steady block): DECSCUSR 0 gives back the shape the user chose.
std::string cursorStyleResetFor(bool terminfoStyles, const std::string& se);
