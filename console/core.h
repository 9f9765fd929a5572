// What the console's public operations share with the system side below them:
// the one key decoder, showing the model, and the console's start state.
#pragma once

#include "console/keys/key_decoder.h"

KeyDecoder& keyDecoder();
// Makes the frame for what the model changed and sends it to the terminal.
void renderToTerminal();
// The cell attribute and pending wrap a freshly opened console starts with;
// started on the bottom row, the console ends the line at once.
void takeStartState();
