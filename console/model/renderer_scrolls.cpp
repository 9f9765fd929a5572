// The model's scrolls replayed as the terminal's own scroll-region scrolls, so
// that it moves what it shows instead of being sent every row again; the rows
// that left the top pass through the terminal's bottom row on the way, so
// that they reach its scrollback in order, also after a change of size.
#include "console/model/renderer_internal.h"

#include <cstring>

namespace {

void setRegion(const ScrollEvent& event) {
    std::string& out = renderer.out;
    if (renderer.regionTop != event.top || renderer.regionBottom != event.bottom) {
        out += "\033[";
        appendNumber(out, event.top);
        out += ';';
        appendNumber(out, event.bottom);
        out += 'r';
        renderer.regionTop = event.top;
        renderer.regionBottom = event.bottom;
        renderer.cursorRow = renderer.cursorColumn = unknown;  // the terminal moved it home
    }
}

// What the terminal shows on rows top to bottom moved by distance rows, up
// when it is positive, as its scroll moved them; the rows that came in are
// forgotten.
void moveShownRows(int top, int bottom, int distance) {
    if (distance > 0) {
        for (int row = top; row <= bottom - distance; ++row) {
            std::memcpy(renderer.shown[row - 1], renderer.shown[row - 1 + distance], sizeof(Cell) * screenColumns);
            renderer.writtenColumns[row - 1] = renderer.writtenColumns[row - 1 + distance];
        }
        forgetRows(bottom - distance + 1, bottom);
    } else {
        distance = -distance;
        for (int row = bottom; row >= top + distance; --row) {
            std::memcpy(renderer.shown[row - 1], renderer.shown[row - 1 - distance], sizeof(Cell) * screenColumns);
            renderer.writtenColumns[row - 1] = renderer.writtenColumns[row - 1 - distance];
        }
        forgetRows(top, top + distance - 1);
    }
}

// A scroll that moves the terminal's top rows which it already holds in its
// scrollback keeps them counted as long as they stay on top.
void keepRowsInScrollbackCounted(const ScrollEvent& event) {
    int& inScrollback = renderer.topRowsInScrollback;
    if (event.top > inScrollback) return;
    // Moved down, or scrolled within a region below the top: only the rows
    // above it stay where they were.
    if (event.count < 0 || event.top > 1) inScrollback = event.top - 1;
}

// The first of a scroll's rows that leave the terminal's top which it
// already holds in its scrollback (all of them on a command's alternate
// screen) leave by a delete of lines, which puts nothing there; returns how
// many.
int deleteRowsInScrollback(const ScrollEvent& event, int distance) {
    int height = event.bottom - event.top + 1;
    // A command's alternate screen keeps nothing there, as on a terminal
    // that has one of its own.
    int count = screen.alternateShown ? distance : renderer.topRowsInScrollback;
    if (count > distance) count = distance;
    if (count > height) count = height;
    if (count <= 0) return 0;
    std::string& out = renderer.out;
    setRegion(event);
    appendCursorMove(out, event.top, 1);
    out += "\033[";
    appendNumber(out, count);
    out += 'M';
    moveShownRows(event.top, event.bottom, count);
    if (renderer.topRowsInScrollback > count) renderer.topRowsInScrollback -= count;
    else renderer.topRowsInScrollback = 0;
    renderer.cursorRow = renderer.cursorColumn = unknown;
    return count;
}

// A row scrolled off the top, its kept cells and its fill after them.
struct KeptRow {
    const Cell* cells;
    int length;
    Cell fill;
};

KeptRow keptRow(int index) {
    const ScrolledOffRows& kept = screen.scrolledOff;
    int start = index == 0 ? 0 : kept.ends[index - 1];
    return {kept.cells.data() + start, kept.ends[index] - start, kept.fills[index]};
}

void expandKeptRow(const KeptRow& row, Cell* cells) {
    for (int column = 0; column < screenColumns; ++column)
        cells[column] = column < row.length ? row.cells[column] : row.fill;
}

// A model row that comes in at the bottom in a scroll and stays, written
// there as it comes in. A row that ends in the console's own light grey
// blanks comes in blank in them (the line feed made in those colours, on a
// terminal that erases in colour), so that only its text is written; any
// other is written whole.
void writeRowComingIn(int bottom, const Cell* cells) {
    const Cell greyBlank = {32, 0x07};
    bool comesInBlank = renderer.erasesInColour && cells[screenColumns - 1] == greyBlank;
    if (comesInBlank && renderer.attribute != greyBlank.attribute) {
        appendAttribute(renderer.out, greyBlank.attribute);
        renderer.attribute = greyBlank.attribute;
    }
    Cell* shown = renderer.shown[bottom - 1];
    for (int column = 0; column < screenColumns; ++column)
        shown[column] = comesInBlank ? greyBlank : Cell{unknownShown, 0};
    renderer.out += renderer.cursorColumn == 1 ? "\n" : "\r\n";
    renderer.writtenColumns[bottom - 1] = 0;  // the line that came in holds nothing written
    renderer.cursorRow = bottom;
    renderer.cursorColumn = 1;
    renderCells(bottom, cells);
}

// A scroll up from the top row by count rows, whose rows that left are kept
// from firstKept on: each leaves the terminal's top row showing what it held,
// the ones that came in and left within the frame written on the bottom row
// in between, so that the terminal's scrollback holds them all in order.
// The frame's last scroll writes the rows that come in and stay on the
// bottom row too, as they come, rather than leaving them to be written where
// they end: a terminal that grew shorter before it read the frame (tmux
// changes its height before it tells zerak) then still shows the lines as
// they came, its last rows, and its scrollback holds all before them in
// order. Written where they end, rows past its new bottom would be written
// over one another there.
void replayScrollWithScrollback(const ScrollEvent& event, int firstKept, bool lastScroll) {
    std::string& out = renderer.out;
    int height = event.bottom - event.top + 1;
    int distance = event.count;
    static Cell expanded[maximumScreenColumns];
    for (int row = 1; row <= height && row <= distance; ++row) {
        expandKeptRow(keptRow(firstKept + row - 1), expanded);
        renderCells(row, expanded);
    }
    if (distance < height) {
        // The rows that stay are brought up to date where they stand before
        // they move, the bottom row (the line being written, in a flood the
        // only one that changed) last.
        for (int row = event.top + distance; lastScroll && row <= event.bottom; ++row)
            renderCells(row, rowCells(row - distance));
    }
    if (distance < height) moveShownRows(event.top, event.bottom, distance);
    else forgetRows(event.top, event.bottom);
    setRegion(event);
    appendMoveFromCursor(out, event.bottom, 1);
    renderer.cursorRow = event.bottom;
    renderer.cursorColumn = 1;
    bool atLineStart = true;
    for (int step = 1; step <= distance; ++step) {
        int entering = step + height;  // the kept row that comes in now, if it leaves again
        if (entering > distance && lastScroll) {
            int endsOn = event.bottom - distance + step;  // the model row it becomes
            if (!atLineStart) renderer.cursorColumn = unknown;
            writeRowComingIn(event.bottom, rowCells(endsOn));
            if (endsOn != event.bottom) {
                std::memcpy(renderer.shown[endsOn - 1], renderer.shown[event.bottom - 1],
                            sizeof(Cell) * screenColumns);
                renderer.writtenColumns[endsOn - 1] = renderer.writtenColumns[event.bottom - 1];
            }
            atLineStart = renderer.cursorRow == event.bottom && renderer.cursorColumn == 1;
            continue;
        }
        if (entering > distance) {
            out += atLineStart ? "\n" : "\r\n";
            atLineStart = true;
            continue;
        }
        KeptRow row = keptRow(firstKept + entering - 1);
        // The terminal blanks the row that comes in in the current colours.
        if (renderer.attribute != row.fill.attribute) {
            appendAttribute(out, row.fill.attribute);
            renderer.attribute = row.fill.attribute;
        }
        out += atLineStart ? "\n" : "\r\n";
        atLineStart = row.length == 0;
        for (int column = 0; column < row.length; ++column) {
            const Cell& cell = row.cells[column];
            if (renderer.attribute != cell.attribute) {
                appendAttribute(out, cell.attribute);
                renderer.attribute = cell.attribute;
            }
            appendGlyph(out, cell.code == unknownCode ? ' ' : cell.code);
        }
    }
    // After the last scroll the cursor stands where its last row's cells left it.
    if (!lastScroll) renderer.cursorRow = renderer.cursorColumn = unknown;
}

}  // namespace

namespace {

// The scroll, past the rows that left by a delete; the frame's last scroll
// writes the rows that come in and stay as they come.
int replayScrollLeft(const ScrollEvent& event, int firstKept, bool lastScroll) {
    int height = event.bottom - event.top + 1;
    int distance = event.count > 0 ? event.count : -event.count;
    bool kept = event.top == 1 && event.count > 0;
    bool keptAll = kept && !screen.scrolledOff.overflowed && !renderer.guest &&
                   static_cast<int>(screen.scrolledOff.ends.size()) >= firstKept + distance;
    if (terminalIsFull() && keptAll) {
        replayScrollWithScrollback(event, firstKept, lastScroll);
        return distance;
    }
    if (!terminalIsFull() || distance >= height) {
        forgetRows(event.top, event.bottom);
        return kept ? distance : 0;
    }
    std::string& out = renderer.out;
    setRegion(event);
    if (event.count > 0) {
        appendCursorMove(out, event.bottom, 1);
        for (int i = 0; i < distance; ++i) out += '\n';
    } else {
        appendCursorMove(out, event.top, 1);
        for (int i = 0; i < distance; ++i) out += "\033M";
    }
    moveShownRows(event.top, event.bottom, event.count);
    renderer.cursorRow = renderer.cursorColumn = unknown;
    return kept ? distance : 0;
}

}  // namespace

// Replays one scroll; returns how many kept rows it used.
int replayScroll(const ScrollEvent& event, int firstKept) {
    int height = event.bottom - event.top + 1;
    int distance = event.count > 0 ? event.count : -event.count;
    bool kept = event.top == 1 && event.count > 0;
    // Terminals ignore a scroll region of one line: its row is written again.
    if (height < 2) {
        forgetRows(event.top, event.bottom);
        return kept ? distance : 0;
    }
    bool lastScroll = &event == &screen.scrollLog[screen.scrollLogLength - 1];
    keepRowsInScrollbackCounted(event);
    int deleted = kept && terminalIsFull() ? deleteRowsInScrollback(event, distance) : 0;
    // (On the alternate screen the rows that came in and left within the
    // frame go nowhere either.)
    if (deleted == distance || (deleted > 0 && screen.alternateShown)) return distance;
    ScrollEvent rest = event;
    if (deleted > 0) rest.count -= deleted;
    return deleted + replayScrollLeft(rest, firstKept + deleted, lastScroll);
}

namespace {

// One row onto the terminal's top row, its cells and then its fill to the
// end, and out of it into the scrollback by a scroll of the whole terminal.
void passRowThroughTopRow(const Cell* cells, int length, Cell fill) {
    std::string& out = renderer.out;
    appendCursorMove(out, 1, 1);
    if (length > renderer.columns) length = renderer.columns;
    if (renderer.rewrapsWrittenCells) {
        // Blanked whole first, so that its line is as long as its text and
        // no line above it that the terminal had rewrapped runs on into it.
        if (renderer.attribute != fill.attribute) {
            appendAttribute(out, fill.attribute);
            renderer.attribute = fill.attribute;
        }
        out += "\033[2K";
        while (length > 0 && cells[length - 1] == Cell{32, fill.attribute}) --length;
    }
    for (int column = 0; column < length; ++column) {
        const Cell& cell = cells[column];
        if (renderer.attribute != cell.attribute) {
            appendAttribute(out, cell.attribute);
            renderer.attribute = cell.attribute;
        }
        appendGlyph(out, cell.code == unknownCode ? ' ' : cell.code);
    }
    if (renderer.attribute != fill.attribute) {
        appendAttribute(out, fill.attribute);
        renderer.attribute = fill.attribute;
    }
    if (length < renderer.columns && !renderer.rewrapsWrittenCells) out += "\033[K";
    appendCursorMove(out, renderer.rows, 1);
    out += '\n';
}

}  // namespace

void sendScrolledOffRowsToScrollback(int alreadyThere, int modelRowsLeaving) {
    const ScrolledOffRows& kept = screen.scrolledOff;
    int keptCount = static_cast<int>(kept.ends.size());
    if (renderer.guest || kept.overflowed || keptCount + modelRowsLeaving <= alreadyThere) {
        forgetScrolledOffRows();
        return;
    }
    // Each goes onto the terminal's top row and out of it by a scroll of
    // the whole terminal, at the size the terminal has now; what it shows
    // meanwhile is painted over after.
    renderer.out += "\033[r";
    for (int index = alreadyThere; index < keptCount + modelRowsLeaving; ++index) {
        if (index < keptCount) {
            KeptRow row = keptRow(index);
            passRowThroughTopRow(row.cells, row.length, row.fill);
        } else {
            passRowThroughTopRow(rowCells(index - keptCount + 1), screenColumns, Cell{32, 0x07});
        }
    }
    renderer.regionTop = renderer.regionBottom = unknown;
    renderer.cursorRow = renderer.cursorColumn = unknown;
    forgetScrolledOffRows();
}

void pushTopRowsToScrollback(int count) {
    if (renderer.guest || count <= 0) return;
    std::string& out = renderer.out;
    out += "\033[r";
    appendCursorMove(out, renderer.rows, 1);
    out.append(static_cast<std::size_t>(count), '\n');
    renderer.regionTop = renderer.regionBottom = unknown;
    renderer.cursorRow = renderer.cursorColumn = unknown;
}

int rowPieces(int row, int columns) {
    int written = renderer.writtenColumns[row - 1];
    return written > columns ? 1 + (written - 1) / columns : 1;
}

int rowsPushedByRewrap(int columns, int firstRow, int lastRow, int roomAbove, int& whole, int& begun) {
    whole = begun = 0;
    if (columns < 1) return -1;
    int extra = 0;
    for (int row = firstRow; row <= lastRow; ++row) {
        if (renderer.writtenColumns[row - 1] == unknown) return -1;
        extra += rowPieces(row, columns) - 1;
    }
    // The terminal keeps its last rows on its screen: the first extra lines
    // of the rewrapped rows are pushed off, less the room it has above them.
    extra -= roomAbove;
    int first = 0;
    for (int row = firstRow; row <= lastRow && first < extra; ++row) {
        ++begun;
        first += rowPieces(row, columns);
        if (first <= extra) ++whole;
    }
    return extra;
}
