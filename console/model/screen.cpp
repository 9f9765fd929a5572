// The cell model's rules: writing with the fit rule, wrapping at column 80,
// the pending wrap on rows 24 and 25, and scrolling of rows 1-24 only.
#include "console/model/screen.h"

#include <algorithm>
#include <cstring>

Screen screen;

namespace {

void noteScroll(int top, int bottom, int count) {
    if (screen.scrollLogOverflowed) return;
    if (screen.scrollLogLength > 0) {
        ScrollEvent& last = screen.scrollLog[screen.scrollLogLength - 1];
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

void resetScreen(std::uint16_t code, std::uint8_t attribute) {
    for (auto& row : screen.storage)
        for (Cell& cell : row) cell = {code, attribute};
    markAllChanged();
}

void markAllChanged() {
    for (bool& changed : screen.rowChanged) changed = true;
}

void putCell(int row, int column, std::uint8_t code, std::uint8_t attribute) {
    cellAt(row, column) = {code, attribute};
    screen.rowChanged[row - 1] = true;
}

void fillCells(int row, int firstColumn, int lastColumn, std::uint8_t code,
               std::uint8_t attribute) {
    for (int column = firstColumn; column <= lastColumn; ++column)
        cellAt(row, column) = {code, attribute};
    screen.rowChanged[row - 1] = true;
}

void scrollRows(int top, int bottom, int count, std::uint8_t blankAttribute) {
    int height = bottom - top + 1;
    if (count == 0 || height <= 0) return;
    int distance = count > 0 ? count : -count;
    if (distance > height) distance = height;
    // The rows that leave at one end come back blank at the other.
    int* first = screen.rowOrder + top - 1;
    int* last = screen.rowOrder + bottom;
    std::rotate(first, count > 0 ? first + distance : last - distance, last);
    static Cell blankRow[screenColumns];
    if (blankRow[0].code != ' ' || blankRow[0].attribute != blankAttribute)
        for (Cell& cell : blankRow) cell = {' ', blankAttribute};
    int firstBlank = count > 0 ? bottom - distance + 1 : top;
    for (int row = firstBlank; row < firstBlank + distance; ++row)
        std::memcpy(rowCells(row), blankRow, sizeof blankRow);
    for (int row = top; row <= bottom; ++row) screen.rowChanged[row - 1] = true;
    noteScroll(top, bottom, count > 0 ? distance : -distance);
}

void modelScrollTextWindow() {
    scrollRows(1, 24, 1, screen.attribute);
    screen.row = 24;
    screen.column = 1;
}

void modelNewLine() {
    if (screen.wrapPending) {
        modelScrollTextWindow();
        screen.wrapPending = false;
    }
    if (screen.row <= 23) {
        ++screen.row;
        screen.column = 1;
    } else {
        modelScrollTextWindow();
    }
}

void modelWriteText(const Text& text) {
    if (text.empty()) return;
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
        putCell(screen.row, screen.column, static_cast<std::uint8_t>(text[i]), screen.attribute);
        if (screen.column < screenColumns) {
            ++screen.column;
        } else if (screen.row <= 23) {
            ++screen.row;
            screen.column = 1;
        } else if (i + 1 < length) {
            modelScrollTextWindow();
        } else {
            // The last character filled row 24 or 25: the scroll waits for the next output.
            screen.row = 24;
            screen.column = 1;
            screen.wrapPending = true;
        }
    }
}

void modelClearScreen() {
    resetScreen(' ', screen.attribute);
    screen.wrapPending = false;
    screen.row = 1;
    screen.column = 1;
}
