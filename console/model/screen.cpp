// The cell model's rules: writing with the fit rule, wrapping at the last
// column, the pending wrap on the last two rows, scrolling of all rows but
// the last only, the rows that scroll off the top, and changes of size.
#include "console/model/screen.h"

#include <algorithm>
#include <cstring>

// Keeps one global grid that writers change and a renderer reads later. Writes go through rowOrder
// to a storage row, reset that row's keptWidth and set rowChanged; scrolls rotate rowOrder, blank
// the rows that come in and add to the scroll log. Text output is built on these steps, with the
// cursor and wrapPending carrying state from one call to the next. A change of size rebuilds
// rowOrder, drops both logs and marks every row changed, since logged row numbers belong to the
// old size.
Screen screen;
int screenRows = 25;
int screenColumns = 80;

namespace {

int sizeChanges = 0;
// Set by resizeModel and cleared by takeScreenSizeChange or setModelSize; the counter above is
// never reset, so a caller can compare two readings of it.
bool sizeChangeUntold = false;

// A row leaving the top, kept for the terminal's scrollback.
void keepScrolledOffRow(const Cell* cells) {
    ScrolledOffRows& kept = screen.scrolledOff;
    if (kept.overflowed) return;
    // The test uses the full row width, before trimming. Once it fails, later rows are dropped
    // too, until forgetScrolledOffRows clears the flag, so the kept rows have no gap.
    if (kept.cells.size() + static_cast<std::size_t>(screenColumns) > scrolledOffCellLimit) {
        kept.overflowed = true;
        return;
    }
    Cell fill = cells[screenColumns - 1];
    // The last cell always equals the fill, so it is never stored: "abc" followed by 77 like
    // blanks keeps 3 cells, and a uniform row keeps none but still gets an end and a fill.
    int length = screenColumns;
    while (length > 0 && cells[length - 1] == fill) --length;
    kept.cells.insert(kept.cells.end(), cells, cells + length);
    kept.ends.push_back(static_cast<int>(kept.cells.size()));
    kept.fills.push_back(fill);
}

void noteScroll(int top, int bottom, int count) {
    if (screen.scrollLogOverflowed) return;
    if (screen.scrollLogLength > 0) {
        ScrollEvent& last = screen.scrollLog[screen.scrollLogLength - 1];
        // Only scrolls of the same rows in the same direction merge: three single scrolls of rows
        // 1-24 become one event of count 3. Up then down must stay two events, because the rows
        // blanked between do not come back.
        if (last.top == top && last.bottom == bottom && (last.count > 0) == (count > 0)) {
            last.count += count;
            return;
        }
    }
    if (screen.scrollLogLength == scrollLogSize) {
        screen.scrollLogOverflowed = true;
        return;
    }
    screen.scrollLog[screen.scrollLogLength++] = {top, bottom, count};
}

}  // namespace

void continueRow(Cell* cells, int fromColumn, int toColumn) {
    // With no cell before fromColumn there is nothing to continue, so the fill is a light grey
    // blank. An unknown cell continues as unknown, since a space would claim content that was
    // never learnt.
    Cell fill = fromColumn > 0 ? cells[fromColumn - 1] : Cell{' ', 7};
    if (fill.code == unknownCode) fill = {unknownCode, fill.attribute};
    else fill.code = ' ';
    for (int column = fromColumn; column < toColumn; ++column) cells[column] = fill;
}

int screenSizeChanges() { return sizeChanges; }

bool screenSizeChangeWaiting() { return sizeChangeUntold; }

bool takeScreenSizeChange() {
    bool waiting = sizeChangeUntold;
    sizeChangeUntold = false;
    return waiting;
}

namespace {

// Until a console opens, the classic size.
struct ClassicSize {
    // Runs during static initialization, after screen above it is constructed, as definitions in
    // one source file are initialized in order.
    ClassicSize() { setModelSize(25, 80); }
} classicSize;

}  // namespace

// Resets the row mapping and logs without writing cells or moving the cursor. The size set here
// does not count as a change to be told.
void setModelSize(int rows, int columns) {
    screenRows = rows;
    screenColumns = columns;
    for (int row = 0; row < maximumScreenRows; ++row) {
        screen.rowOrder[row] = row;
        screen.keptWidth[row] = columns;
    }
    screen.rowsAboveCount = 0;
    screen.scrollLogLength = 0;
    screen.scrollLogOverflowed = false;
    forgetScrolledOffRows();
    sizeChangeUntold = false;
}

void resizeModel(int rows, int columns) {
    int oldRows = screenRows, oldColumns = screenColumns;
    if (rows == oldRows && columns == oldColumns) return;
    int shift = rows - oldRows;  // how far every kept row moves down
    int order[maximumScreenRows];
    bool used[maximumScreenRows] = {};
    // Rows that leave at the top wait above it, nearest last.
    for (int row = 1; row <= -shift; ++row) screen.rowsAbove[screen.rowsAboveCount++] = screen.rowOrder[row - 1];
    for (int row = 1; row <= rows; ++row) {
        // From 25 rows to 20, shift is -5: old rows 1-5 go to rowsAbove and old row 6 becomes row
        // 1. Back to 25, old row 1 becomes row 6 and the five waiting rows fill rows 5 down to 1.
        int oldRow = row - shift;
        order[row - 1] = oldRow >= 1 && oldRow <= oldRows ? screen.rowOrder[oldRow - 1] : -1;
    }
    // Rows that come in at the top are those that left there, nearest first.
    for (int row = shift; row >= 1; --row)
        if (screen.rowsAboveCount > 0) order[row - 1] = screen.rowsAbove[--screen.rowsAboveCount];
    for (int row = 0; row < rows; ++row)
        if (order[row] >= 0) used[order[row]] = true;
    for (int index = 0; index < screen.rowsAboveCount; ++index) used[screen.rowsAbove[index]] = true;
    int free = 0;
    // Rows still at -1 are new ones at the top that rowsAbove could not supply; each takes an
    // unused storage row and is blanked over the new width.
    for (int row = 1; row <= rows; ++row) {
        if (order[row - 1] >= 0) continue;
        while (used[free]) ++free;
        order[row - 1] = free;
        used[free] = true;
        Cell* cells = screen.storage[free];
        for (int column = 0; column < columns; ++column) cells[column] = {' ', 7};
        screen.keptWidth[free] = columns;
    }
    // A row as wide as the new size: its cells kept from a wider time, then
    // its last cell continued.
    for (int row = 0; row < rows; ++row) {
        int index = order[row];
        // A row narrowed from 80 to 40 columns and not written since still has keptWidth 80, so
        // widening to 100 fills only columns 81-100. Had it been written at 40, columns 41-100
        // would be filled.
        if (screen.keptWidth[index] >= columns) continue;
        continueRow(screen.storage[index], screen.keptWidth[index], columns);
        screen.keptWidth[index] = columns;
    }
    int next = rows;
    for (int index = 0; index < maximumScreenRows && next < maximumScreenRows; ++index)
        if (!used[index]) order[next++] = index;
    for (int row = 0; row < maximumScreenRows; ++row) screen.rowOrder[row] = order[row];
    screenRows = rows;
    screenColumns = columns;
    screen.row += shift;
    if (screen.row < 1) screen.row = 1;
    if (screen.row > rows) screen.row = rows;
    if (screen.column > columns) screen.column = columns;
    // A pending wrap scrolls the rows above the last one and goes on there, so its cursor may not
    // rest on the last row.
    if (screen.wrapPending && screen.row > rows - 1) screen.row = rows - 1;
    screen.scrollLogLength = 0;
    screen.scrollLogOverflowed = false;
    forgetScrolledOffRows();
    markAllChanged();
    ++sizeChanges;
    sizeChangeUntold = true;
}

void resizeSavedRows(Cell (*rows)[maximumScreenColumns], int oldRows, int oldColumns, int newRows,
                     int newColumns) {
    int shift = newRows - oldRows;
    if (shift < 0) {
        // The copy runs top down because each source lies below its target; growing runs bottom up
        // for the same reason. The other order would overwrite rows before they were moved.
        for (int row = 0; row < newRows; ++row)
            std::memcpy(rows[row], rows[row - shift], sizeof(Cell) * oldColumns);
    } else if (shift > 0) {
        for (int row = oldRows - 1; row >= 0; --row)
            std::memcpy(rows[row + shift], rows[row], sizeof(Cell) * oldColumns);
        for (int row = 0; row < shift; ++row)
            for (int column = 0; column < oldColumns; ++column) rows[row][column] = {' ', 7};
    }
    if (newColumns > oldColumns)
        for (int row = 0; row < newRows; ++row) continueRow(rows[row], oldColumns, newColumns);
}

void resetScreen(std::uint16_t code, std::uint8_t attribute) {
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) cellAt(row, column) = {code, attribute};
        rowWritten(row);
    }
    screen.rowsAboveCount = 0;
    markAllChanged();
}

void startOnFullScreen() {
    resetScreen(' ', 7);
    screen.row = screenRows;
    screen.column = 1;
    screen.cursorVisible = true;
    screen.shapeStart = screen.shapeStop = defaultShape;
}

void markAllChanged() {
    for (int row = 0; row < screenRows; ++row) screen.rowChanged[row] = true;
}

void forgetScrolledOffRows() {
    ScrolledOffRows& kept = screen.scrolledOff;
    kept.cells.clear();
    kept.ends.clear();
    kept.fills.clear();
    kept.overflowed = false;
}

// Row and column are 1-based and not checked here. The code is eight bits wide, so unknownCode
// cannot be written this way, and the new cell's flags are 0.
void putCell(int row, int column, std::uint8_t code, std::uint8_t attribute) {
    cellAt(row, column) = {code, attribute};
    rowWritten(row);
    screen.rowChanged[row - 1] = true;
}

void fillCells(int row, int firstColumn, int lastColumn, std::uint8_t code,
               std::uint8_t attribute) {
    for (int column = firstColumn; column <= lastColumn; ++column)
        cellAt(row, column) = {code, attribute};
    rowWritten(row);
    screen.rowChanged[row - 1] = true;
}

void scrollRows(int top, int bottom, int count, std::uint8_t blankAttribute) {
    int height = bottom - top + 1;
    if (count == 0 || height <= 0) return;
    int distance = count > 0 ? count : -count;
    // Moving further than the height blanks the same rows as moving by the height, and the clamp
    // keeps the rotation inside top..bottom.
    if (distance > height) distance = height;
    // The rows that leave at one end come back blank at the other.
    if (top == 1 && count > 0)
        for (int row = 1; row <= distance; ++row) keepScrolledOffRow(rowCells(row));
    if (top == 1) screen.rowsAboveCount = 0;  // what waited above no longer joins the top row
    int* first = screen.rowOrder + top - 1;
    int* last = screen.rowOrder + bottom;
    // Scrolling rows 1-24 up by 1 makes row 2's storage row 1 and puts old row 1's storage at row
    // 24, where it is blanked below. Rows leaving the top must be saved before this, while their
    // numbers still find them.
    std::rotate(first, count > 0 ? first + distance : last - distance, last);
    static Cell blankRow[maximumScreenColumns];
    // The blank row is reused between calls and refilled only for another attribute; the code test
    // catches the first call, when the static cells are still zero.
    if (blankRow[0].code != ' ' || blankRow[0].attribute != blankAttribute)
        for (Cell& cell : blankRow) cell = {' ', blankAttribute};
    int firstBlank = count > 0 ? bottom - distance + 1 : top;
    for (int row = firstBlank; row < firstBlank + distance; ++row) {
        std::memcpy(rowCells(row), blankRow, sizeof(Cell) * screenColumns);
        rowWritten(row);
    }
    for (int row = top; row <= bottom; ++row) screen.rowChanged[row - 1] = true;
    if (screen.watchedRow >= top && screen.watchedRow <= bottom) screen.watchedRowMoved = true;
    noteScroll(top, bottom, count > 0 ? distance : -distance);
}

void modelScrollTextWindow() {
    // The last screen row is outside the scroll and keeps its cells, while the cursor ends on the
    // row above it.
    scrollRows(1, screenRows - 1, 1, screen.attribute);
    screen.row = screenRows - 1;
    screen.column = 1;
}

void modelNewLine() {
    // The postponed scroll comes first and leaves the cursor on the last row but one, so the code
    // below scrolls again: a newline after a row filled to the end leaves an empty row.
    if (screen.wrapPending) {
        modelScrollTextWindow();
        screen.wrapPending = false;
    }
    if (screen.row <= screenRows - 2) {
        ++screen.row;
        screen.column = 1;
    } else {
        modelScrollTextWindow();
    }
}

void modelWriteText(const Text& text) {
    if (text.empty()) return;
    // At column 75 of 80, 6 characters end at column 80 and stay, while 7 would reach 81 and start
    // a new line. Text longer than a whole row is not moved; it wraps cell by cell.
    int length = static_cast<int>(text.size());
    // The fit rule; a pending wrap counts as column 1, so it never applies then.
    if (length <= screenColumns && !screen.wrapPending &&
        screen.column + length - 1 > screenColumns)
        modelNewLine();
    if (screen.wrapPending) {
        modelScrollTextWindow();
        screen.wrapPending = false;
    }
    for (int i = 0; i < length; ++i) {
        putCell(screen.row, screen.column, static_cast<std::uint8_t>(text[i] < 256 ? text[i] : '?'), screen.attribute);
        // After the last column, the cursor goes straight to the next row while there is one above
        // the last two. Otherwise the window scrolls and text goes on at the last row but one,
        // even if it was being written on the last row.
        if (screen.column < screenColumns) {
            ++screen.column;
        } else if (screen.row <= screenRows - 2) {
            ++screen.row;
            screen.column = 1;
        } else if (i + 1 < length) {
            modelScrollTextWindow();
        } else {
            // The last character filled one of the last two rows: the scroll
            // waits for the next output.
            screen.row = screenRows - 1;
            screen.column = 1;
            screen.wrapPending = true;
        }
    }
}

void modelClearScreen() {
    // This also drops the rows waiting above, so a later taller screen brings in blank rows
    // instead of text from before the clear.
    resetScreen(' ', screen.attribute);
    screen.wrapPending = false;
    screen.row = 1;
    screen.column = 1;
}
