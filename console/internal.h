// What the console layer's own files share with each other and with nobody
// else: the one key decoder, the clocks, the tone queue, the signal pipe and
// the command that is running.
#pragma once

#include <sys/types.h>

#include <string>

#include "console/keyboard.h"

KeyDecoder& keyDecoder();

// Monotonic milliseconds (the test clock in the memory console).
long long monotonicMilliseconds();
// The current local time in milliseconds since the epoch, as the wall clock
// (or the test clock) gives it.
long long wallClockMilliseconds();

// Reads what the terminal has sent, waiting at most timeoutMilliseconds
// (0: only what is there; negative: until something comes).
void readTerminalInput(int timeoutMilliseconds);

// The tone queue.
void serviceTones();
int millisecondsUntilNextTone();  // -1 when nothing is queued
void waitForTonesToPlayOut();

// A pipe that signal handlers write to, so that waits wake for SIGCHLD and
// SIGWINCH; reading it handles a pending resize.
int signalPipeDescriptor();
void drainSignalPipe();

// Closes the pseudo-terminal of the last command, if it is still open.
void closeRetiredCommandTerminal();

// The process group of the command that runs, for the signal handlers.
extern volatile pid_t runningCommandGroup;

// Memory console: commands go here instead of to an interpreter.
extern void (*testCommandRunner)(const std::string& commandLine);
bool isMemoryConsole();
// Counts a tone in the memory console.
void noteTestBeep();
void advanceTestClock(long long milliseconds);
