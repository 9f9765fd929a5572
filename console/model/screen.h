// The console's cell model: 25 rows of 80 cells, the cursor, the current
// colours, the pending wrap, and a log of scrolls for the renderer. Pure: no
// I/O. Everything that changes cells (zerak's writes, a command's emulated
// output) goes through here; the terminal only ever shows this model.
#pragma once

#include <cstdint>

#include "console/console.h"

// A cell's character code 0-255, or unknownCode for a cell whose content the
// console never learnt (a guest console draws over a screen it did not make:
// such cells are never sent).
constexpr std::uint16_t unknownCode = 256;

struct Cell {
    std::uint16_t code;
    std::uint8_t attribute;
    bool operator==(const Cell&) const = default;
};

// Rows top..bottom (1-based, inclusive) moved up by count rows, blanking the
// rows that came in at the bottom.
struct ScrollEvent {
    int top;
    int bottom;
    int count;
};

constexpr int scrollLogSize = 64;
constexpr int defaultShape = -1;  // the cursor shape of the terminal's own

struct Screen {
    // The rows' cells; rowOrder maps a screen row to its storage, so that a
    // scroll moves row numbers, not cells. Reach cells through rowCells().
    Cell storage[screenRows][screenColumns];
    int rowOrder[screenRows] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    int row = 1;  // 1-based
    int column = 1;
    std::uint8_t attribute = 7;
    bool wrapPending = false;
    bool cursorVisible = true;
    int shapeStart = defaultShape;
    int shapeStop = defaultShape;

    // What changed since the renderer last looked.
    bool rowChanged[screenRows] = {};
    ScrollEvent scrollLog[scrollLogSize];
    int scrollLogLength = 0;
    bool scrollLogOverflowed = false;  // too many scrolls: repaint everything
};

extern Screen screen;

// The 80 cells of screen row 1-25.
inline Cell* rowCells(int row) { return screen.storage[screen.rowOrder[row - 1]]; }
inline Cell& cellAt(int row, int column) { return rowCells(row)[column - 1]; }

void resetScreen(std::uint16_t code, std::uint8_t attribute);
void putCell(int row, int column, std::uint8_t code, std::uint8_t attribute);
// Moves rows top..bottom up by count (down when negative), blanking the rows
// that come in with spaces in the given attribute.
void scrollRows(int top, int bottom, int count, std::uint8_t blankAttribute);
void fillCells(int row, int firstColumn, int lastColumn, std::uint8_t code,
               std::uint8_t attribute);
void markAllChanged();

// The rules of the text window, exactly as both programs rely on them.
void modelScrollTextWindow();
void modelNewLine();
void modelWriteText(const Text& text);
void modelClearScreen();
