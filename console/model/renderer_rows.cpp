// One row of the model onto the terminal: only the cells that differ from what
// it shows, short gaps bridged rather than moved over, and a trailing run of
// blanks erased to the end of the line where the terminal erases in colour
// (with the whole row, before its text, where it rewraps the cells written).
#include "console/model/renderer_internal.h"

#include <cstring>

namespace {

// The blank an erase leaves: a space in the colours set, with the terminal's
// own foreground, which a space does not show. Only the console's own light
// grey on black is erased rather than written, so that what is erased is
// what would have been written on any terminal whose text is light grey.
const Cell erasedBlank = {32, 0x07};

// Where a row's trailing run of erasable blanks starts, when erasing it to
// the end of the line is worth it (0: write every cell). The terminal must
// end where the console does, or the erase would reach past it.
int eraseFrom(const Cell* model, const Cell* shown) {
    if (!renderer.erasesInColour || renderer.guest || renderer.columns != screenColumns) return 0;
    int start = screenColumns + 1;
    while (start > 1 && model[start - 2] == erasedBlank) --start;
    int changed = 0;
    for (int column = start; column <= screenColumns; ++column)
        if (!(shown[column - 1] == erasedBlank)) ++changed;
    // A cursor move, colours and the erase cost about as much as a few blanks.
    return changed > 8 ? start : 0;
}

void eraseToEndOfRow(int row, int fromColumn, Cell* shown) {
    std::string& out = renderer.out;
    if (renderer.cursorRow != row || renderer.cursorColumn != fromColumn) appendCursorMove(out, row, fromColumn);
    if (renderer.attribute != erasedBlank.attribute) {
        appendAttribute(out, erasedBlank.attribute);
        renderer.attribute = erasedBlank.attribute;
    }
    out += "\033[K";
    for (int column = fromColumn; column <= screenColumns; ++column) shown[column - 1] = erasedBlank;
    renderer.cursorRow = row;
    renderer.cursorColumn = fromColumn;
}

}  // namespace

void renderCells(int row, const Cell* model) {
    std::string& out = renderer.out;
    int lastColumn = renderer.columns < screenColumns ? renderer.columns : screenColumns;
    Cell* shown = renderer.shown[row - 1];
    // A row marked by a scroll is mostly what the terminal's scroll moved there.
    if (std::memcmp(model, shown, sizeof(Cell) * static_cast<std::size_t>(lastColumn)) == 0) return;
    int erase = eraseFrom(model, shown);
    if (erase > 0) lastColumn = erase - 1;
    if (erase > 0 && renderer.rewrapsWrittenCells) {
        // The whole row erased first, its text written after.
        eraseToEndOfRow(row, 1, shown);
        erase = 0;
    }
    for (int column = 1; column <= lastColumn; ++column) {
        const Cell& cell = model[column - 1];
        if (cell.code == unknownCode || cell == shown[column - 1]) continue;
        if (renderer.cursorRow != row || renderer.cursorColumn != column) {
            // Rewriting a short run of unchanged cells is cheaper than a move.
            int gapStart = renderer.cursorColumn;
            bool bridge = renderer.cursorRow == row && gapStart != unknown &&
                          gapStart < column && column - gapStart <= 4;
            for (int k = gapStart; bridge && k < column; ++k)
                bridge = model[k - 1].code != unknownCode &&
                         model[k - 1].attribute == renderer.attribute;
            if (bridge) {
                for (int k = gapStart; k < column; ++k) {
                    appendGlyph(out, model[k - 1].code);
                    shown[k - 1] = model[k - 1];
                }
            } else {
                appendCursorMove(out, row, column);
            }
        }
        if (renderer.attribute != cell.attribute) {
            appendAttribute(out, cell.attribute);
            renderer.attribute = cell.attribute;
        }
        appendGlyph(out, cell.code);
        shown[column - 1] = cell;
        renderer.cursorRow = row;
        // After the last column the terminal's wrap state is its own business.
        renderer.cursorColumn = column < screenColumns && column < renderer.columns ? column + 1
                                                                                     : unknown;
        if (renderer.cursorColumn == unknown) renderer.cursorRow = unknown;
    }
    if (erase > 0) eraseToEndOfRow(row, erase, shown);
}
