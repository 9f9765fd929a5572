// What the parts of the console layer share among themselves and with nobody
// outside it: the one key decoder, showing the model, the opening state, the
// command's run and the keys read. The system side below sees none of it.
#pragma once

#include <string>

#include "console/console.h"
#include "console/keys/key_decoder.h"
#include "console/system/system.h"

KeyDecoder& keyDecoder();
// A key as the decoder gives it, as the text pollKey returns: one character
// (a character beyond CP437 is the decoder's refused key with its UTF-8), or
// "\0" and a scan code; and the way back, for keys queued by tests.
Text keyTextOf(const std::string& decoded);
std::string decodedKeyOf(const Text& key);
// Makes the frame for what the model changed and sends it to the terminal.
void renderToTerminal();
// The cell attribute and pending wrap a freshly opened console starts with;
// started on the bottom row, the console ends the line at once.
void resetToOpeningState();
// Where the command that just ended left its cursor (readColoursAttribute).
void noteCommandEnd(int row, int column);
// Runs the interpreter with the line (interactive: with no line at all) in
// the session and returns when it has ended, its output in the console's
// cells, with the report it handed back (empty when none came) (run/).
std::string runInterpreter(const std::string& interpreter, const Text& line, bool interactive,
                           const InterpreterSession& session);
// A bare "cd" for the bundled zcmd shown as zcmd would print it, when that
// can be told without starting it; false: nothing was done (run/bundled_cd.cpp).
bool showFolderAsCdWould(const std::string& interpreter, const Text& line);

// ---- Keys read (key_wait.cpp) ----------------------------------------------------
// A key among those already read (a sequence that timed out resolved first).
bool keyAlreadyRead();
// The same, after taking what the terminal has sent, without waiting.
bool keyAfterReadingTerminal();
// Sleeps until a key is there (true) or the timeout has passed or the
// console's size changed (false); a negative timeout waits for a key or a
// change of size. Tones sound while it waits.
bool waitForKeyOrTimeout(int timeoutMilliseconds);
