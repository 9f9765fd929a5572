// The only seam between the console layer and the machine it runs on: what
// the console's operations ask of the terminal, the keyboard, the clocks, the
// speaker and the command interpreter. system/posix/ implements it for zerak
// and zhelp; another side may stand in for it where no machine is wanted.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys/key_stroke.h"
#include "console/model/datetime.h"

// ---- Clocks ----------------------------------------------------------------

long long monotonicMilliseconds();
LocalTime localTimeNow();

// ---- Terminal ----------------------------------------------------------------

// Sends the bytes of a frame to the terminal.
void sendToTerminal(const std::string& bytes);
// Sends the frame due with the bell at its end.
void ringTerminalBell();
// Where the terminal's cursor is left when zerak gives the terminal back.
enum class TerminalExit {
    AtCursor,     // at the console's cursor (the program put it where it ends)
    BelowScreen,  // at the start of a fresh line below all the console drew
};
// Gives the terminal its own modes back and puts its cursor as exit says,
// visible, in the terminal's default shape. Idempotent and safe in a signal
// handler; the terminal stays usable after it.
void restoreTerminal(TerminalExit exit);

// ---- Keyboard ------------------------------------------------------------------

// A key among those already read (a sequence that timed out resolved first).
bool keyIsRead();
// The same, after taking what the terminal has sent, without waiting.
bool keyIsThere();
// The oldest key read, as pollKey returns it; empty when there is none.
Text takeKey();
// Sleeps until a key is there (true) or the timeout has passed or the
// console's size changed (false); a negative timeout waits for a key or a
// change of size. Tones sound while it waits.
bool waitForKeyOrTimeout(int timeoutMilliseconds);

// What the terminal is asked to send besides keys: what a running command
// asked of its own terminal (the mouse's reports, focus reports, the keypad's
// application forms), so that it can be passed on; none of it at the prompt.
// Every way out turns it off again.
void requestHostInput(const TerminalInputModes& modes);

// ---- Speaker ---------------------------------------------------------------------

// A tone of a valid length in clock ticks (0 silences what plays and waits).
void soundTone(double duration);
// Returns once every queued tone has played.
void waitForTonesToPlayOut();

// ---- Command interpreter -----------------------------------------------------------

// What the lines before handed back, kept by the console and given to every
// start of the interpreter; until a line has handed the state back, the
// interpreter starts in zerak's own.
struct InterpreterSession {
    bool environmentKnown = false;
    // NAME=value, without the variables of one run (zcmd/protocol.h), which
    // each run takes from zerak's own environment.
    std::vector<std::string> environment;
    int fileMask = -1;  // -1: zerak's own
    std::string aliasDefinitions;  // for the interpreter to make before the line, empty: none
};

// Runs the interpreter with the line (interactive: with no line at all) in
// the session and returns when it has ended, its output in the console's
// cells, with the report it handed back (empty when none came).
std::string runInterpreter(const std::string& interpreter, const Text& line, bool interactive,
                           const InterpreterSession& session);
// Whether the system can start a program with the session's environment and
// aliases: each variable, and all of them, within what it passes to a start.
bool interpreterSessionFits(const InterpreterSession& session);
// Goes on in the folder a line ended in, with the one before it for "cd -";
// nothing changes when the folder cannot be entered.
void changeFolder(const std::string& folder, const std::string& previousFolder);
