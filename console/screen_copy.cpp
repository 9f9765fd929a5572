// A copy of the screen for a box drawn over it and taken away again (the line
// editor's history list): the cells of every row, the cursor and the colours,
// put back exactly; after a change of size, as the change would have left them.
#include <cstring>

#include "console/console.h"
#include "console/errors.h"
#include "console/model/screen.h"

namespace {

struct ScreenCopy {
    Cell rows[maximumScreenRows][maximumScreenColumns];
    int keptWidth[maximumScreenRows];
    int rowCount = 0;
    int columnCount = 0;
    int row = 1, column = 1;
    std::uint8_t attribute = 7;
    bool wrapPending = false;
    bool cursorVisible = true;
    int shapeStart = defaultShape, shapeStop = defaultShape;
    bool kept = false;
};

ScreenCopy copy;

}  // namespace

void keepScreenCopy() {
    copy.rowCount = screenRows;
    copy.columnCount = screenColumns;
    for (int row = 1; row <= screenRows; ++row) {
        std::memcpy(copy.rows[row - 1], rowCells(row), sizeof(Cell) * maximumScreenColumns);
        copy.keptWidth[row - 1] = screen.keptWidth[screen.rowOrder[row - 1]];
    }
    copy.row = screen.row;
    copy.column = screen.column;
    copy.attribute = screen.attribute;
    copy.wrapPending = screen.wrapPending;
    copy.cursorVisible = screen.cursorVisible;
    copy.shapeStart = screen.shapeStart;
    copy.shapeStop = screen.shapeStop;
    copy.kept = true;
}

void restoreScreenCopy(int firstRow, int lastRow) {
    if (!copy.kept) failWithError(errorBadArgument, "restoreScreenCopy");
    if (copy.rowCount != screenRows || copy.columnCount != screenColumns) {
        // The screen changed size under the box: the copy takes the new size
        // as the screen's own rows did, bottom rows at the bottom, each row
        // whole with what it keeps from a wider screen.
        int shift = screenRows - copy.rowCount;
        static Cell rows[maximumScreenRows][maximumScreenColumns];
        int widths[maximumScreenRows];
        std::memcpy(rows, copy.rows, sizeof rows);
        std::memcpy(widths, copy.keptWidth, sizeof widths);
        for (int row = 0; row < screenRows; ++row) {
            int from = row - shift;
            if (from >= 0 && from < copy.rowCount) {
                std::memcpy(copy.rows[row], rows[from], sizeof rows[from]);
                copy.keptWidth[row] = widths[from];
            } else {
                // A row above the box's old place: the screen's own, which
                // a taller screen may have brought back from above.
                std::memcpy(copy.rows[row], rowCells(row + 1), sizeof rows[row]);
                copy.keptWidth[row] = screen.keptWidth[screen.rowOrder[row]];
            }
            if (copy.keptWidth[row] < screenColumns) {
                continueRow(copy.rows[row], copy.keptWidth[row], screenColumns);
                copy.keptWidth[row] = screenColumns;
            }
        }
        copy.row += shift;
        if (copy.row < 1) copy.row = 1;
        if (copy.row > screenRows) copy.row = screenRows;
        if (copy.column > screenColumns) copy.column = screenColumns;
        copy.rowCount = screenRows;
        copy.columnCount = screenColumns;
    }
    if (firstRow < 1) firstRow = 1;
    if (lastRow > screenRows) lastRow = screenRows;
    for (int row = firstRow; row <= lastRow; ++row) {
        std::memcpy(rowCells(row), copy.rows[row - 1], sizeof(Cell) * maximumScreenColumns);
        screen.keptWidth[screen.rowOrder[row - 1]] = copy.keptWidth[row - 1];
        screen.rowChanged[row - 1] = true;
    }
    screen.row = copy.row;
    screen.column = copy.column;
    screen.attribute = copy.attribute;
    screen.wrapPending = copy.wrapPending;
    screen.cursorVisible = copy.cursorVisible;
    screen.shapeStart = copy.shapeStart;
    screen.shapeStop = copy.shapeStop;
}
