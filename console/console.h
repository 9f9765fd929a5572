// The console layer: the only way zerak and zhelp reach the screen, the
// keyboard, the clock, the speaker and the command interpreter. A screen of
// CP437 cells with PC colour attributes (the terminal's size, or a pinned one
// such as the classic 80x25), kept here and shown on the host terminal; keys
// read without echo; tones; commands run on a pseudo-terminal.
// Nothing outside console/ touches the terminal or the system directly.
#pragma once

#include <cstdint>
#include <string>

#include "console/text.h"

// One key: the character's code (1-255 for a CP437 character, its TextCode
// from firstCodeBeyondCp437 on for any other), or 255 + the scan code for a
// key that gives no character (F3 is 316, Up 327).
using KeyCode = std::int32_t;

// The size of the console: the host terminal's, or the size pinned with
// --screen; set by the console when it opens and when the terminal is
// resized, never by the logic. Rows screenRows - 1 and screenRows are the
// status line and the prompt bar.
extern int screenRows;
extern int screenColumns;
// The bounds of the size: a terminal beyond the largest is used top-left;
// a smaller one than the smallest gets a notice instead of the console.
constexpr int minimumScreenRows = 10;
constexpr int minimumScreenColumns = 40;
constexpr int maximumScreenRows = 256;
constexpr int maximumScreenColumns = 512;
// The size the console takes instead of the terminal's (0: the terminal's);
// set before the console opens.
void pinScreenSize(int rows, int columns);
// Counts the console's changes of size, so that a layout drawn for one size
// can tell that it must be drawn again.
int screenSizeChanges();
// Whether the size changed since the program last took the news (true once
// for each change; opening the console is none).
bool screenSizeChangeWaiting();
bool takeScreenSizeChange();

// ---- Opening the console -------------------------------------------------

// zerak: takes the host terminal over (raw keys, its screen cleared to light
// grey on black after its contents went to the scrollback), the cursor as on
// a full screen, the console as big as the terminal (or the pinned size).
// Writes one line to standard error and exits with status 1 when standard
// input or output is no terminal or the terminal is smaller than 40x10 (or
// than the pinned size).
void openHostConsole();

// zhelp: writes into a screen that another program drew (usually zerak's
// emulation of it): nothing is cleared, only what is written is sent, the
// cursor starts where the terminal's cursor stands and the cell under it has
// the attribute that zerak reports (7 on another terminal).
void openGuestConsole();

// ---- Screen (rows 1-screenRows, columns 1-screenColumns) ---------------------

void hideKeyLine();
void clearScreen();
void setColours(int foreground, int background);
void moveCursor(int row, int column);
void setCursorVisible(bool visible);
void setCursorShape(int startLine, int stopLine);
int cursorRow();
int cursorColumn();
int readScreenAttribute(int row, int column);
// The attribute the user's colours are taken from: the cell under the cursor;
// right after a command whose output scrolled the row it started on, with
// nothing written since, the cell where the command left its cursor. (The
// console's cursor goes back to where the command started, a cell that such
// output filled with a later line's text and colours: a listing's last line.)
int readColoursAttribute();
void writeText(const Text& text);
void writeNumber(long number);
void newLine();
// For a box drawn over the screen and taken away again: keepScreenCopy copies
// every cell, the cursor and the colours; restoreScreenCopy puts back the
// cells of rows firstRow-lastRow, the cursor and the colours exactly as they
// were (after a change of size, as the change would have left them).
void keepScreenCopy();
void restoreScreenCopy(int firstRow, int lastRow);

// ---- Keyboard, clock and sound ---------------------------------------------

Text pollKey();
bool keyWaiting();
// Pasted text is text, not typing: whether the key pollKey returned last came
// in a paste; while typedKeysOnly is on, pollKey and keyWaiting see typed keys
// only, and pasted ones wait for the next reader in their places;
// dropRestOfPaste drops the pasted keys that wait, and the rest of a paste
// still coming in.
bool lastKeyWasPasted();
void typedKeysOnly(bool on);
// Whether the key pollKey would return next came in a paste; whether the
// terminal is still sending a paste (its end not yet read): a paste is read
// whole before anything of it is used.
bool nextKeyIsPasted();
bool pasteStillComing();
void dropRestOfPaste();
// Sleeps until a key is waiting (true) or timeoutMilliseconds have passed or
// the screen's size changed (false); a negative timeout waits for a key or a
// change of size. Never spins.
bool waitForKey(int timeoutMilliseconds);
// Whether the terminal shows the console: false while it is too small for
// it and shows the one-line notice instead.
bool screenShown();
// Sleeps until the terminal has room for the console again. Keys typed
// meanwhile wait, whole and in order, for the reader after it, which takes
// them at the size they will be seen at (a line's field at its new width).
void waitForRoom();
Text currentDate();
Text currentTime();
// Milliseconds until currentTime's text next changes (at least 1).
int millisecondsUntilTimeChanges();
void beep(int frequency, double duration);

// ---- Names for completion ------------------------------------------------------

// What a look-up of names found: status, how many names match (also those
// beyond the table given), and the longest start that all of them share.
struct NameLookup {
    int status;
    int count;
    Text commonPart;
};
constexpr int namesFound = 0;
constexpr int namesStillComing = 1;  // the folder takes longer than a key may wait
constexpr int namesUnreadable = 2;
// The names in a folder (as typed, "~" not expanded; "" the current folder)
// that begin with prefix, in byte order, into names[0] onwards with
// folders[i] 1 for a folder, at most limit of them. A name that begins with
// "." only when prefix does. The folder is read on a thread of its own and
// waited for at most a quarter of a second, so that a slow, hung or huge
// folder never freezes typing: namesStillComing then, and the reading goes
// on, so that the next look-up in that folder takes what it found.
NameLookup findNamesInFolder(const Text& folder, const Text& prefix, Text names[], std::int16_t folders[], int limit);
// The same for the programs in the folders of PATH (folders[i] all 0).
NameLookup findProgramsOnPath(const Text& prefix, Text names[], std::int16_t folders[], int limit);
// The current folder's names read ahead on their thread, when the prompt
// first shows in a folder, so that the first Tab there finds them read.
void readCurrentFolderAhead();
// The home folder (HOME), for "~".
Text homeFolder();

// ---- The history file ----------------------------------------------------------

// Command lines kept between runs, one line of UTF-8 each, in the file that
// name gives (zerak's --history), or else ZERAK_HISTORY in the environment.
// openHistoryFile opens it (created with mode 600 when it is not there) and
// reads its last lines, at most limit, into lines[0] onwards (a line that a
// text cannot hold is left out): the count read; 0 when no file is named;
// -1 when the file cannot be used (unreadable, not a file, not text), with
// problem holding one line that says so, and nothing is written then.
// With lines null, the file is opened and checked only, and the count is of
// the lines that takeHistoryLines then gives (the start-up shows its first
// prompt before it makes 10,000 texts).
int openHistoryFile(const char* name, Text lines[], int limit, Text& problem);
int takeHistoryLines(Text lines[], int limit);
// Appends a line to the open file (nothing when none is open), under a lock,
// so that zeraks appending at once never interleave or lose a line. A write
// that fails (a full disk) is taken back whole, every earlier line kept, and
// the line waits for the next append. The file is cut back to its last
// limit lines once it has grown past them by a thousand.
void appendHistoryLine(const Text& line);

// ---- Command interpreter and program end -----------------------------------

void runCommand(const Text& commandLine);
[[noreturn]] void endProgram();
// The error report: "Error", a space, the number and where it happened, then
// the program ends with a non-zero status and the terminal restored.
[[noreturn]] void failWithError(int errorNumber, const char* place);

// ---- What the host terminal is told (none of it shows on the screen) -------

// Marks for the terminal's own jumps from command to command: the first line
// of an entry is in the log on this row (its typed text from column 5); the
// entry's commands start at the cursor; the entry has ended (run or abandoned).
void markEntryLogged(int row);
void markEntryRuns();
void markEntryEnds();
// Whether a command's clipboard writes reach the terminal (off at the start).
void passClipboardWrites(bool on);

// ---- Text operations ---------------------------------------------------------

Text upperCase(const Text& text);
int findText(int start, const Text& text, const Text& pattern);
int findAnyOf(int start, const Text& text, const Text& characterSet);
Text leftPart(const Text& text, int n);
Text rightPart(const Text& text, int n);
Text midPart(const Text& text, int start);
Text midPart(const Text& text, int start, int n);
int textLength(const Text& text);
// The code of the first character: 0-255, or beyond CP437 (see TextCode).
int charCode(const Text& text);
// code: 0-255 or a code beyond CP437; any other is Error 5.
Text charFromCode(int code);
bool isTextCode(long code);
Text spaces(int n);
