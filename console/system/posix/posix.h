// What the files of the POSIX side share with each other and with nobody else: the
// terminal's descriptors, the one wait, the signal pipe and the one way to hang
// up and leave, the clocks in microseconds, and the command side's hooks.
#pragma once

#include <sys/types.h>

#include <string>

#include "console/system/system.h"

// ---- The host terminal (terminal.cpp) ----------------------------------------

int terminalInputDescriptor();
// What the console sent is gathered, up to this many bytes, until zerak
// waits: each wait, sleep and way out sends it first.
constexpr int terminalGatheredSize = 65536;
void sendGatheredOutput();
// The descriptor to wait on for the terminal to take more (-1: nothing waits).
int unsentOutputDescriptor();
// Notes a SIGWINCH, for the console to take when it next asks.
void handleTerminalResize();
// After SIGCONT, once zerak has the terminal again: its raw modes and those
// asked of it again, and a note for the console, which repaints the screen.
void takeTerminalBack();

// ---- Signals (signals.cpp) -------------------------------------------------------

// Part of taking the terminal over.
void installSignalHandlers();
// The process group of the command that runs, for the signal handlers.
extern volatile pid_t runningCommandGroup;
// Hangs up the running command's process group (continued, so that a stopped
// one takes it), restores the terminal and ends zerak with 128 + the signal.
// Safe in a signal handler.
[[noreturn]] void hangUpAndLeave(int signalNumber);
// The pipe that signal handlers write to, so that waits wake for SIGCHLD,
// SIGWINCH and SIGCONT; draining it handles a pending resize or continue.
int signalPipeDescriptor();
void drainSignalPipe();

// ---- The one wait (events.cpp) ------------------------------------------------------

struct Readiness {
    bool terminal = false;  // the terminal has bytes (or has gone)
    bool terminalWritable = false;  // the terminal takes more of what waits for it
    bool signalled = false; // a signal came; the pipe is drained
    short command = 0;      // the command descriptor's events
    bool failed = false;    // the wait itself failed (not for a signal)
};

// Sleeps until the terminal has input (unless watchKeys is false: what it
// sends then waits in the terminal), a signal comes, the command descriptor
// (-1 for none) has one of commandEvents, or timeoutMicroseconds pass
// (negative: no timeout). Every wait of the POSIX side is this one.
Readiness waitForEvents(long long timeoutMicroseconds, int commandDescriptor = -1,
                        short commandEvents = 0, bool watchKeys = true);

// ---- Held terminals (held_terminals.cpp) -------------------------------------------

struct pollfd;
constexpr int heldTerminalLimit = 8;
// Keeps the master of a terminal that a process of the session still holds.
void holdTerminal(int master, pid_t session);
// Closes the terminal held longest (its job is hung up, as by a closing
// terminal), for descriptors the shell needs; false when none is held.
bool letGoOfOldestHeldTerminal();
// Every command's session, so that what it leaves running is hung up at zerak's end.
void rememberCommandSession(pid_t session);
// The command of that session has ended: what starts in a session of that
// number from now on is not its.
void noteCommandSessionEnded(pid_t session);
// The held terminals' slots for the one wait, and what they brought: their
// output dropped, a terminal nobody holds any more closed.
int heldTerminalDescriptors(struct pollfd* slots);
void serviceHeldTerminals(const struct pollfd* slots, int count);
// Hangs up what still runs in the held terminals' sessions and closes them.
// Safe in a signal handler.
void hangUpHeldTerminals();

// ---- Commands ------------------------------------------------------------------------

// zerak's own file, looked up once: it does not move while zerak runs.
const std::string& executablePath();
