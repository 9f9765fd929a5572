// The renderer: turns the cell model into the bytes that bring a terminal from
// what it shows to what the model holds, as one string per frame. Pure: it
// never writes; the system side sends what it made.
#pragma once

#include <string>

#include "console/model/screen.h"

// A frame: the most often the screen is drawn while output or keys stream in.
constexpr int frameMilliseconds = 16;

constexpr int unknownState = -1;

// How the terminal is told the cursor's shape.
enum class CursorShapeForm {
    None,          // it cannot be
    Styles,        // DECSCUSR, CSI n SP q (terminfo's Ss, xterm, tmux, screen)
    LinuxConsole,  // the Linux console's cursor size, CSI ? n c
};

struct Renderer {
    Cell shown[maximumScreenRows][maximumScreenColumns];  // what the terminal shows
    int cursorRow = unknownState;  // where the terminal's cursor stands, 1-based
    int cursorColumn = unknownState;
    int attribute = unknownState;  // the SGR state last sent, as a PC attribute
    int regionTop = unknownState, regionBottom = unknownState;
    int cursorVisible = unknownState;  // 0 or 1
    int cursorStyle = unknownState;    // DECSCUSR parameter last sent
    // What the terminal is and takes; set when it is opened and resized.
    int rows = 25, columns = 80;
    bool noticeShown = false;  // the terminal is too small: only the notice is shown
    bool utf8 = true;
    int colours = 256;  // below 8: monochrome, drawn in reverse video and bold
    CursorShapeForm shapeForm = CursorShapeForm::Styles;
    bool guest = false;  // the screen was drawn by someone else
    // The terminal erases in the background colour set (terminfo's bce), so
    // that a row's trailing blanks can go as one erase.
    bool erasesInColour = false;
    // The terminal rewraps its lines when its width changes, each as long as
    // the cells written to it since it was last blanked whole (tmux): a row's
    // trailing blanks are then erased with the whole row before its text, so
    // that a row of short text rewraps as one line and no copy of it goes to
    // the terminal's scrollback when it narrows.
    bool rewrapsWrittenCells = false;
    // How far each of the terminal's rows was written since it was last
    // blanked whole (unknownState: not known), as such a terminal measures it.
    int writtenColumns[maximumScreenRows];
    // The terminal's top rows that it already holds in its scrollback: such
    // a terminal put them there as it narrowed, since rows it rewrapped into
    // more lines pushed them off its top, while the console still shows
    // them. They leave its screen by a delete, not into its scrollback again.
    int topRowsInScrollback = 0;
    std::string hideCursor = "\033[?25l";
    std::string showCursor = "\033[?25h";
    bool reverseVideo = false;  // the cells were last drawn with their colours swapped
    bool bellDue = false;  // the next frame rings the bell; bells before it ring once
    std::string out;  // the bytes made and not yet sent
};

extern Renderer renderer;

// Appends to renderer.out everything the model changed since the last frame;
// while the terminal is smaller than the console, only (once) a line that
// says what size the console needs.
void renderFrame();
// The line shown instead of the console on a terminal too small for it, as
// also said at start-up when the terminal is too small.
std::string tooSmallNotice(const char* program, int rows, int columns);
// The line shown on a terminal of rows x columns too small for the console:
// the longest of its forms that fits on one row, down to "40x10".
std::string tooSmallNoticeFor(int rows, int columns);
// Erases what the terminal shows beside and below the console (a pinned
// console on a larger terminal), row by row: a whole-screen erase could put
// the screen's rows into the terminal's scrollback (tmux keeps them there).
constexpr int maximumTerminalRowsErased = 4096;
// The rows that scrolled off the top since the last frame, into the
// terminal's scrollback in order, by way of its top row, on a terminal that
// has just changed size (renderer.rows x renderer.columns): the frame that
// would have passed them on was made for the old size. Then the model's
// first modelRowsLeaving rows, which leave the console's top as it shrinks.
// The first alreadyThere of all these the terminal has put there itself.
void sendScrolledOffRowsToScrollback(int alreadyThere = 0, int modelRowsLeaving = 0);
// The terminal's top count rows into its scrollback, by scrolling the whole
// terminal: lines of its scrollback it shows again on a taller screen, which
// the repaint would draw over.
void pushTopRowsToScrollback(int count);
// A terminal that rewraps the cells written and has narrowed to columns
// splits each row written further than that into more lines (rowPieces), and
// pushes as many lines off its top into its scrollback, less the room it has
// above them (as many lines as it grew taller by and brought back from its
// scrollback): of its rows firstRow to lastRow (those it kept as it changed
// height), how many of the top ones went there whole, and how many at least
// in part. Returns how many lines it pushed (none or fewer: room was left);
// -1 when how far some row was written is not known.
int rowPieces(int row, int columns);
int rowsPushedByRewrap(int columns, int firstRow, int lastRow, int roomAbove, int& whole, int& begun);
void eraseOutsideConsole();
// Forgets what the terminal shows, so that the next frame repaints all.
void forgetShownScreen();
void appendCursorMove(std::string& out, int row, int column);
// The SGR that shows a PC attribute on the terminal renderer describes.
void appendAttribute(std::string& out, int attribute);
// The bytes that give the cursor a DECSCUSR style (0 the terminal's own,
// 1 block, 3 underline) in the terminal's form; nothing when it has none.
void appendCursorStyle(std::string& out, int style);
