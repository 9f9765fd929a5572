// Command entry: the key reader with its status-line clock, the line editor,
// multi-command entry, and the history of lines run. CommandQueue and
// CommandHistory are program-wide tables owned here.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/key_names.h"

constexpr int commandQueueSize = 50;
constexpr int commandHistorySize = 50;

// Slots 1-50 (index 0 unused, so slot numbers read as in the tables).
extern Text CommandQueue[commandQueueSize + 1];
extern Text CommandHistory[commandHistorySize + 1];
extern std::int16_t historyCount;
extern std::int16_t historyPosition;
// 0 overwrite (the start value), 1 insert.
extern std::int16_t insertMode;

// The markers entry makes: editLine's result for Esc, and what enterCommands
// appends to a line that ended in ";" (the main loop pauses after it).
inline const Text escapeMarker = "_ESC_";
inline const Text pauseMarker = " _PAUSE_";

// Key reader. liveClock is 1 while readKeyWithClock keeps date and time
// current on the status row (the one above the bottom row); the main loop
// sets it, entry clears it. When the screen changed size and no key waits,
// it returns keyScreenResized, no key of the keyboard's: what the caller
// shows is to be drawn again for the new size.
extern std::int16_t liveClock;
constexpr KeyCode keyScreenResized = 0;
KeyCode readKeyWithClock();
void setCursorForMode(int row, int column, int mode);

// The status line (status_line.cpp): writeStatusLine writes it at the cursor
// on the freshly scrolled status row (date and time, then the folder, which
// the interpreter's "cd" prints); statusLineScrolledUp says that the row no
// longer holds it; redrawStatusLineForWidth draws it again on its row, the
// cursor kept, when the screen's width is no longer the one it was drawn for.
void writeStatusLine();
void statusLineScrolledUp();
void redrawStatusLineForWidth();

// Line editor. maxLength commandLineField: the field of a command line,
// screenColumns - 10 (70 at 80 columns), following the screen's width.
constexpr int commandLineField = -1;
Text editLine(const Text& initialText, int maxLength, int startPosition);
void redrawLine(int row, int column, int width, int cursorPosition, const Text& text);

// Set by editLine when it returned for a paste at the command field, which
// its caller (enterCommands) makes lines of.
extern bool pasteWaiting;

// Multi-command entry: fills CommandQueue from slot 1, returns the count.
int enterCommands();

// Command history. addToHistory records a line run: in CommandHistory, in
// the kept history and, with a history file, in the file.
void addToHistory(const Text& line);
Text recallPrevious();
Text recallNext();

// The kept history, which F7, F8, PgUp, PgDn and Ctrl-R search: the newest
// keptHistorySize lines run, with a history file's last lines before them.
// Index 1 is the oldest.
constexpr int keptHistorySize = 10000;
int keptLineCount();
const Text& keptLine(int index);
void keepLine(const Text& line);
void forgetKeptLines();

// The history file (zerak --history FILE, or ZERAK_HISTORY; name nullptr for
// the environment's): its lines loaded at start-up, or one line written at
// the cursor that says why it cannot be used; each line run appended. With
// linesOnFirstKey its lines are taken by takeHistoryFileLines, which the key
// reader calls once the first prompt is drawn, before it hands out a key.
void startHistoryFile(const char* name, bool linesOnFirstKey = false);
void takeHistoryFileLines();
void recordInHistoryFile(const Text& line);
