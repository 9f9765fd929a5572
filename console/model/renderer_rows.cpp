// One row of the model onto the terminal: only the cells that differ from what
// it shows, short gaps bridged rather than moved over, and a trailing run of
// blanks erased to the end of the line where the terminal erases in colour
// (with the whole row, before its text, where it rewraps the cells written).
// How far each row was written since it was last blanked whole is kept: it is
// how long the terminal takes the row to be when it rewraps.
#include "console/model/renderer_internal.h"

#include <cstring>

namespace {

// The console's own light grey on black: on a terminal that erases in
// colour, only these blanks are erased rather than written, so that what is
// erased is what would have been written on any terminal whose text is light
// grey. One that rewraps the cells written erases blanks of any colour: a
// row coloured to its end (the status line, the prompt bar) must rewrap as
// its text alone.
const Cell consoleBlank = {32, 0x07};

bool erasable(const Cell& cell, const Cell& blank) {
    return renderer.rewrapsWrittenCells ? cell.code == 32 && cell.attribute == blank.attribute : cell == blank;
}

// Where a row's trailing run of erasable blanks starts, when erasing it to
// the end of the line is worth it (0: write every cell), and the blank. The
// terminal must end where the console does, or the erase would reach past it.
int eraseFrom(const Cell* model, const Cell* shown, Cell& blank) {
    if (!renderer.erasesInColour || renderer.guest || renderer.columns != screenColumns) return 0;
    blank = renderer.rewrapsWrittenCells ? Cell{32, model[screenColumns - 1].attribute} : consoleBlank;
    int start = screenColumns + 1;
    while (start > 1 && erasable(model[start - 2], blank)) --start;
    int changed = 0;
    for (int column = start; column <= screenColumns; ++column)
        if (!(shown[column - 1] == blank)) ++changed;
    // A cursor move, colours and the erase cost about as much as a few blanks.
    return changed > 8 ? start : 0;
}

void eraseToEndOfRow(int row, int fromColumn, const Cell& blank, Cell* shown) {
    std::string& out = renderer.out;
    if (renderer.cursorRow != row || renderer.cursorColumn != fromColumn) appendMoveFromCursor(out, row, fromColumn);
    if (renderer.attribute != blank.attribute) {
        appendAttribute(out, blank.attribute);
        renderer.attribute = blank.attribute;
    }
    out += "\033[K";
    for (int column = fromColumn; column <= screenColumns; ++column) shown[column - 1] = blank;
    if (fromColumn == 1) renderer.writtenColumns[row - 1] = 0;
    renderer.cursorRow = row;
    renderer.cursorColumn = fromColumn;
}

// A cell written at column (its glyph as wide as two when the next cell is
// its right half): a row written to the terminal's last column is as long as
// it can be, even where how far it was written before was not known.
void noteWritten(int row, int column, const Cell* model) {
    int end = column < screenColumns && model[column].code == unknownCode ? column + 1 : column;
    int& written = renderer.writtenColumns[row - 1];
    if (written != unknown && end > written) written = end;
    else if (written == unknown && end >= renderer.columns) written = renderer.columns;
}

}  // namespace

void renderCells(int row, const Cell* model) {
    std::string& out = renderer.out;
    int lastColumn = renderer.columns < screenColumns ? renderer.columns : screenColumns;
    Cell* shown = renderer.shown[row - 1];
    // A row marked by a scroll is mostly what the terminal's scroll moved there.
    if (std::memcmp(model, shown, sizeof(Cell) * static_cast<std::size_t>(lastColumn)) == 0) return;
    // A top row the terminal holds in its scrollback is written over: what it
    // showed left the screen without going there again, and the rows below
    // it will leave by a scroll.
    if (row <= renderer.topRowsInScrollback && shown[0].code != unknownShown) renderer.topRowsInScrollback = row - 1;
    Cell blank = consoleBlank;
    int erase = eraseFrom(model, shown, blank);
    if (erase > 0) lastColumn = erase - 1;
    if (erase > 0 && renderer.rewrapsWrittenCells) {
        // The whole row erased first, its text written after.
        eraseToEndOfRow(row, 1, blank, shown);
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
                    noteWritten(row, k, model);
                }
            } else {
                appendMoveFromCursor(out, row, column);
            }
        }
        if (renderer.attribute != cell.attribute) {
            appendAttribute(out, cell.attribute);
            renderer.attribute = cell.attribute;
        }
        appendGlyph(out, cell.code);
        shown[column - 1] = cell;
        noteWritten(row, column, model);
        renderer.cursorRow = row;
        // After the last column the terminal's wrap state is its own business;
        // the cursor is still on the row (a carriage return finds its start).
        renderer.cursorColumn = column < screenColumns && column < renderer.columns ? column + 1
                                                                                     : unknown;
    }
    if (erase > 0) eraseToEndOfRow(row, erase, blank, shown);
}
