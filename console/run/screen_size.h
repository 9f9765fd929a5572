// The console's size policy: the console's size on a terminal of a given size
// (the pinned size, or the terminal's within the bounds), the too-small rule,
// and what a change of the terminal's size or its return after a stop does,
// in order. Portable: the system only reports the terminal's size and what
// happened to it.
#pragma once

// The console's size on a terminal of the given size.
void consoleSizeFor(int terminalRows, int terminalColumns, int& rows, int& columns);
// Whether the terminal is too small for the console: it gets the notice
// instead (and zerak does not start on one).
bool terminalTooSmall(int terminalRows, int terminalColumns);
// Takes what happened to the terminal since it was last asked (a change of
// its size, its return after a stop): the console takes the new size (the
// cells, a running command's emulation and terminal, in that order) and the
// screen is repainted whole, or by the run's next frame while a command runs.
void followTerminal();
// The terminal answers a cursor position request (zerak's own does): after
// a change of its height it is asked where its cursor went, which tells how
// it moved its rows, so that none of them is painted over or repeated in
// its scrollback.
void askCursorAfterResizes();
// How many times the terminal has changed size.
int terminalResizes();
// A command's run is on: a resize then only forgets what is shown, and the
// run's next frame repaints it, so a storm of resizes is not a storm of repaints.
// While it runs, the first resize of a burst is taken at once, and the size
// the burst ends at once it has rested a frame (see screen_size.cpp).
void setCommandRunning(bool running);
// Whether a change of size is held back until its burst rests: the screen
// is not drawn meanwhile (the terminal's size is not the one it was drawn for).
bool terminalSizeHeld();
// Milliseconds until the size held back is due (0: now; -1: none is held).
long long millisecondsUntilHeldSizeDue();
// Takes the size held back when it is due (or now): the cells, the
// emulation and the command's terminal as for any resize, and the whole
// screen sent afresh by the next frame; true when it did.
bool takeHeldTerminalSize(bool now = false);
