// The console's side of giving the terminal back: the state the way out is
// made from (what kind of terminal, the cursor's reset, the title popped, the
// input modes asked of it), and the bytes made from it and handed to the
// backend whenever it or the model's cursor and size change.
#pragma once

#include <string>

#include "console/keys/key_stroke.h"

// What gives the terminal its own cursor back, as the opening found it.
void keepCursorStyleReset(const std::string& bytes);
// Bytes sent last on the way out (the title popped); more than 31 are not kept.
void sendWhenRestoring(const std::string& bytes);
// Asks the terminal to send what a running command asked of its own (none of
// it at the prompt); a guest's screen asks for nothing.
void requestHostInput(const TerminalInputModes& modes);
// Makes the way out's bytes again from the model's cursor and size when
// anything they are made of changed, and hands them to the backend.
void refreshTerminalRestore();
