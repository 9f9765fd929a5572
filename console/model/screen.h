// The console's cell model: screenRows rows of screenColumns cells, the
// cursor, the current colours, the pending wrap, a log of scrolls and the
// rows scrolled off the top for the renderer. Pure: no I/O. Everything that
// changes cells (zerak's writes, a command's emulated output) goes through
// here; the terminal only ever shows this model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/console.h"

// A cell's character code 0-255, or unknownCode for a cell whose content the
// console never learnt (a guest console draws over a screen it did not make:
// such cells are never sent).
constexpr std::uint16_t unknownCode = 256;

struct Cell {
    std::uint16_t code;
    std::uint8_t attribute;
    // protectedCell or 0; it also keeps all four bytes of a cell defined, so
    // that rows compare as memory. Set by the constructor rather than a member
    // initializer, which would make the cell arrays (sized for the largest
    // screen) be written at start-up instead of left untouched until used.
    std::uint8_t flags;
    Cell() = default;
    constexpr Cell(std::uint16_t cellCode, std::uint8_t cellAttribute)
        : code(cellCode), attribute(cellAttribute), flags(0) {}
    bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 4, "a cell is four defined bytes");
// A cell a command wrote with DECSCA's protection: selective erases keep it.
constexpr std::uint8_t protectedCell = 1;

// Rows top..bottom (1-based, inclusive) moved up by count rows, blanking the
// rows that came in at the bottom.
struct ScrollEvent {
    int top;
    int bottom;
    int count;
};

constexpr int scrollLogSize = 64;
constexpr int defaultShape = -1;  // the cursor shape of the terminal's own

// The rows that scrolled off the top of the screen since the renderer last
// looked, oldest first, so that the terminal's scrollback gets them too. Each
// is kept up to its last cell that differs from its fill (its last cell).
struct ScrolledOffRows {
    std::vector<Cell> cells;  // the rows' kept cells, one row after another
    std::vector<int> ends;    // where each row's cells end in cells
    std::vector<Cell> fills;
    bool overflowed = false;  // more than a frame may keep: those are lost
};

constexpr std::size_t scrolledOffCellLimit = 1 << 20;

struct Screen {
    // The rows' cells; rowOrder maps a screen row to its storage, so that a
    // scroll moves row numbers, not cells. Reach cells through rowCells().
    // Storage is for the largest size; only screenRows x screenColumns is used.
    Cell storage[maximumScreenRows][maximumScreenColumns];
    int rowOrder[maximumScreenRows];
    // By storage row: how many of its cells hold what it showed, which can
    // be more than screenColumns after the screen narrowed, until it is
    // written again; so a screen that widens again shows them once more.
    int keptWidth[maximumScreenRows];
    // The storage rows that left at the top when the screen grew shorter,
    // the nearest last; they come back when it grows taller, until the top
    // row scrolls or the screen is cleared.
    int rowsAbove[maximumScreenRows];
    int rowsAboveCount = 0;
    int row = 1;  // 1-based
    int column = 1;
    std::uint8_t attribute = 7;
    bool wrapPending = false;
    bool cursorVisible = true;
    int shapeStart = defaultShape;
    int shapeStop = defaultShape;
    // A command's reverse screen (DECSCNM): every cell is shown with its
    // foreground and background swapped; the cells keep their own colours.
    bool reverseVideo = false;
    // A command's alternate screen is shown: its rows are its own, and the
    // terminal's scrollback keeps none of those that scroll off its top.
    bool alternateShown = false;
    // A row whose scrolling is noted (the row a command started on, 0 for
    // none): whether a scroll has since moved other cells into it.
    int watchedRow = 0;
    bool watchedRowMoved = false;

    // What changed since the renderer last looked.
    bool rowChanged[maximumScreenRows] = {};
    ScrollEvent scrollLog[scrollLogSize];
    int scrollLogLength = 0;
    bool scrollLogOverflowed = false;  // too many scrolls: repaint everything
    ScrolledOffRows scrolledOff;
};

extern Screen screen;

// The cells of screen row 1-screenRows.
inline Cell* rowCells(int row) { return screen.storage[screen.rowOrder[row - 1]]; }
inline Cell& cellAt(int row, int column) { return rowCells(row)[column - 1]; }
inline void rowWritten(int row) { screen.keptWidth[screen.rowOrder[row - 1]] = screenColumns; }

// Sets the size, every row blank (code, attribute): for opening.
void setModelSize(int rows, int columns);
// Takes a new size keeping what fits: the bottom rows stay at the bottom
// (rows leave at the top, or come in blank there), the columns are cut at
// the right or continued with each row's last cell; the cursor moves with
// its row.
void resizeModel(int rows, int columns);
// The same for a copy of the screen's rows kept elsewhere (the alternate
// screen's saved cells), rows given top to bottom.
void resizeSavedRows(Cell (*rows)[maximumScreenColumns], int oldRows, int oldColumns, int newRows,
                     int newColumns);
// A row's cells from fromColumn to toColumn filled as its last cell before
// them continues (blank in its colours), as a row grows wider.
void continueRow(Cell* cells, int fromColumn, int toColumn);
void resetScreen(std::uint16_t code, std::uint8_t attribute);
// A console of its own: blank in light grey on black, the cursor on the last
// row in the terminal's own shape, as on a full screen.
void startOnFullScreen();
void putCell(int row, int column, std::uint8_t code, std::uint8_t attribute);
// Moves rows top..bottom up by count (down when negative), blanking the rows
// that come in with spaces in the given attribute.
void scrollRows(int top, int bottom, int count, std::uint8_t blankAttribute);
void fillCells(int row, int firstColumn, int lastColumn, std::uint8_t code,
               std::uint8_t attribute);
void markAllChanged();

void forgetScrolledOffRows();

// The rules of the text window, exactly as both programs rely on them.
void modelScrollTextWindow();
void modelNewLine();
void modelWriteText(const Text& text);
void modelClearScreen();
