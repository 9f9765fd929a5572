// The host terminal: raw mode and its restoring, the capabilities read from
// terminfo, and the renderer that sends the difference between the cell model
// and what the terminal shows, in one write. Only this file writes to the
// terminal.
#pragma once

#include <string>

enum class TerminalKind {
    Host,    // zerak's own terminal: cleared at start, all of it ours
    Guest,   // a screen drawn by someone else: only written cells are sent
    Memory,  // tests: bytes kept in a buffer, an 80x25 xterm assumed
};

// Takes the terminal on standard input/output over for the given kind.
// Returns false (and says why on standard error) when it cannot.
bool openTerminal(TerminalKind kind);

// Sends everything the model changed since the last call. Called at the end
// of every console operation that changes what is shown.
void renderToTerminal();
// Forgets what the terminal shows, so that the next render repaints all.
void invalidateTerminal();
// Rereads the terminal's size after SIGWINCH; repaints when it changed.
void handleTerminalResize();
// Sends a bell.
void ringTerminalBell();
// Writes raw bytes to the terminal (a guest console's queries).
void writeToTerminal(const std::string& bytes);

// Gives the terminal its own modes back and puts its cursor at the console's
// cursor, visible, in the terminal's default shape. Idempotent and safe in a
// signal handler; the terminal stays usable after it.
void restoreTerminal();
// The bytes rendered since the last call (memory terminal only).
std::string takeMemoryTerminalOutput();

// The file descriptor keys are read from, or -1 (memory terminal).
int terminalInputDescriptor();
