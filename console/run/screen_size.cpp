// The console's size policy: the console's size from the terminal's (the
// bounds, the pin of --screen), the too-small rule and the order in which a
// change of size reaches the cells, the emulation and the command's terminal,
// the repaint after a resize or a stop, and the pace at which a burst of
// resizes reaches a running command; after a change of height, how far the
// terminal moved its rows (asked of its cursor) and so which of them reach
// its scrollback.
#include "console/run/screen_size.h"

#include "console/console.h"
#include "console/internal.h"
#include "console/emulation/emulation.h"
#include "console/host/terminal_restore.h"
#include "console/host/terminal_replies.h"
#include "console/model/renderer.h"
#include "console/model/screen.h"
#include "console/system/system.h"

namespace {

// The size --screen asked for; 0 when the console follows the terminal.
int pinnedRows = 0, pinnedColumns = 0;
int resizes = 0;
bool commandRunning = false;

// While a command runs, the first resize of a burst is taken at once; the
// resizes that follow it within a frame are gathered, and the size they end
// at is taken once the burst has rested a frame, or every sizeLongestHoldMs
// while it goes on (a window dragged for long still shows its program
// redrawn). A full-screen program redraws all of it at every size it is
// told, which costs far more than zerak's own cells: a storm of resizes must
// not become a storm of its redraws. A burst that ends at the size it began
// with leaves the command alone; only zerak's cells are sent afresh.
constexpr long long sizeGatherMs = frameMilliseconds + 1;
constexpr long long sizeLongestHoldMs = 100;
bool sizeHeld = false;
long long lastResizeMs = -1000000000LL;
long long lastSizeTakenMs = -1000000000LL;

int clampedTo(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

bool cursorQueriesAnswered = false;

// The row the terminal's cursor stands on, asked of it from the first column
// of that row (a reply no key looks like), and then, from its bottom row
// reached by a move down as far as the cursor goes, how tall its screen is
// where it read the question (tmux changes its screen before the size it
// gives the pseudo-terminal, and a burst of resizes that ends at the size it
// began with gives one its screen never has). 0 for what it did not say
// within a second (a late reply is swallowed as an unknown key sequence).
// What else came meanwhile is keys, passed on in order.
int askTerminalCursorRow(int& height) {
    sendToTerminal("\r\033[6n\033[r\033[9999B\033[6n");
    renderer.cursorRow = renderer.cursorColumn = unknownState;
    renderer.regionTop = renderer.regionBottom = unknownState;
    std::string received;
    int row = 0;
    height = 0;
    int* awaited = &row;
    long long deadline = monotonicMilliseconds() + 1000;
    bool inPaste = keyDecoder().isPasting();
    while (awaited) {
        if (takeCursorRowReply(received, *awaited, inPaste)) {
            awaited = awaited == &row ? &height : nullptr;
            continue;
        }
        long long left = deadline - monotonicMilliseconds();
        if (left <= 0) break;
        char bytes[256];
        std::size_t count = waitForTypedBytes(static_cast<int>(left), bytes, sizeof bytes);
        received.append(bytes, count);
    }
    if (!received.empty()) keyDecoder().feed(received.data(), received.size(), monotonicMilliseconds());
    // A terminal that did not answer is not asked again: each resize would wait.
    if (row == 0) cursorQueriesAnswered = false;
    return row;
}

// How the rows a resize moves reach the terminal's scrollback.
struct ScrollbackAfterResize {
    int alreadyThere = 0;      // rows the terminal itself put there as it shrank
    int modelRowsLeaving = 0;  // the model's top rows that leave as the console shrinks
    int shownAgain = 0;        // lines of the scrollback it shows again above its rows as it grew
    int heightShown = 0;       // how tall the terminal said its screen is (0: not said)
    // A terminal that rewraps the cells written and also narrowed (after
    // its change of height): the rows it kept, which it then rewrapped, and
    // the lines it had brought back above them from its scrollback.
    int rewrappedFirst = 0, rewrappedLast = 0, broughtBack = 0;
    // The rows the console adds at its top as it grows (blank, then those
    // that left it there earlier), down to the last that the terminal holds
    // in its scrollback rather than on its screen.
    int addedAboveInScrollback = 0;
};

// The row the cursor stands on after a terminal that rewraps the cells
// written kept its rows down to lastRow, the cursor's among them, and
// rewrapped them at columns: its line is as far from the bottom
// as the lines after it (tmux keeps the cursor where it was in its line).
// (rows: its height, less the blank rows it added below them as it grew.)
int cursorRowAfterRewrap(int rows, int columns, int lastRow, int cursorRow, int cursorColumn) {
    int after = 0;
    for (int row = cursorRow + 1; row <= lastRow; ++row) after += rowPieces(row, columns);
    int pieces = rowPieces(cursorRow, columns);
    int written = renderer.writtenColumns[cursorRow - 1];
    int cursorPiece = cursorColumn - 1 >= written ? pieces - 1 : (cursorColumn - 1) / columns;
    if (cursorPiece > pieces - 1) cursorPiece = pieces - 1;
    after += pieces - 1 - cursorPiece;
    return rows - after;
}

// How far the terminal had written each row the console keeps above its
// top (by storage row) when it left: that is how long the terminal keeps
// the line in its scrollback (unknownState: the row's text is taken).
int rowsAboveWritten[maximumScreenRows];

// How many lines a row the console keeps above its top takes on a terminal
// that rewraps the cells written, at columns.
int rowsAbovePieces(int storageRow, int columns) {
    int length = rowsAboveWritten[storageRow];
    if (length == unknownState) {
        const Cell* cells = screen.storage[storageRow];
        length = screen.keptWidth[storageRow];
        std::uint8_t fill = length > 0 ? cells[length - 1].attribute : 7;
        while (length > 0 && cells[length - 1].code == ' ' && cells[length - 1].attribute == fill) --length;
    }
    return length > columns ? 1 + (length - 1) / columns : 1;
}

// How many of the rows that left the console's top in an earlier shrink
// come back as it grows by grown rows.
int rowsComingBack(int grown) {
    if (grown <= 0) return 0;
    return screen.rowsAboveCount < grown ? screen.rowsAboveCount : grown;
}

// Whether how far each of the terminal's rows was written is known.
bool writtenLengthsKnown(int rows) {
    for (int row = 1; row <= rows; ++row)
        if (renderer.writtenColumns[row - 1] == unknownState) return false;
    return true;
}

// A terminal that changes height moves its rows (tmux and xterm do): a
// taller one brings its scrollback's last lines back above them, a shorter
// one drops the rows below its cursor and puts only the rest of those
// leaving the top into its scrollback. Its cursor, on the same line as
// before, tells how far the rows moved. Unknown (all zero: the rows from the
// last frame are passed on, as on a terminal that moves nothing) when the
// cursor's place was not known, the width shrank (a terminal may rewrap its
// lines) or the terminal changed again meanwhile.
ScrollbackAfterResize measureRowsMoved(int oldRows, int oldColumns, int cursorBefore, int cursorColumnBefore,
                                       int consoleRows, int consoleColumns) {
    ScrollbackAfterResize result;
    int rows = renderer.rows, columns = renderer.columns;
    if (!cursorQueriesAnswered || renderer.guest || renderer.noticeShown) return result;
    if (cursorBefore < 1 || cursorBefore > oldRows || rows == oldRows) return result;
    // Narrower too: a terminal that rewraps the cells written changes its
    // height first, then rewraps its lines. Shorter, it drops the rows below
    // its cursor first and puts the rest of those leaving into its
    // scrollback; the cursor's row, where the rewrap leaves it, confirms
    // that. Taller, it brings lines back from its scrollback above its rows
    // and adds blank rows below for the rest; the cursor's row tells how
    // many, as the lines below it are zerak's.
    bool rewrapped = columns < oldColumns;
    if (rewrapped && (!renderer.rewrapsWrittenCells || oldRows != screenRows || oldColumns != screenColumns ||
                      cursorColumnBefore < 1 || !writtenLengthsKnown(oldRows)))
        return result;
    if (rows < consoleRows || columns < consoleColumns) return result;  // the too-small notice
    int row = askTerminalCursorRow(result.heightShown);
    int rowsNow = 0, columnsNow = 0;
    if (row < 1 || (result.heightShown > 0 && result.heightShown != rows) || !readTerminalSize(rowsNow, columnsNow) ||
        rowsNow != rows || columnsNow != columns)
        return result;
    if (rewrapped && rows > oldRows) {
        int needed = rows - oldRows;
        int blankBelow = cursorRowAfterRewrap(rows, columns, oldRows, cursorBefore, cursorColumnBefore) - row;
        if (blankBelow < 0 || blankBelow > needed) return result;
        result.broughtBack = needed - blankBelow;
        int lines = blankBelow;
        for (int old = 1; old <= oldRows; ++old) lines += rowPieces(old, columns);
        // What stands above zerak's rows is lines of the scrollback shown
        // again, less those the console brings back itself.
        int above = rows - lines;
        int grown = consoleRows - screenRows;
        int comingBack = rowsComingBack(grown);
        // The console's new top rows are blank, then those it brings back
        // (oldest first), which are the scrollback's last lines, rewrapped
        // too; the terminal shows only the newest of those, as many as fit
        // in the lines it left above its rows. The rest are in its
        // scrollback, and so are its rows' first lines it pushed there.
        int shownOfThem = 0, linesOfThem = 0, lineLeft = above;
        for (int index = screen.rowsAboveCount - 1; index >= screen.rowsAboveCount - comingBack; --index) {
            int pieces = rowsAbovePieces(screen.rowsAbove[index], columns);
            linesOfThem += pieces;
            if (lineLeft >= pieces && shownOfThem == screen.rowsAboveCount - 1 - index) {
                lineLeft -= pieces;
                ++shownOfThem;
            }
        }
        result.shownAgain = above > linesOfThem ? above - linesOfThem : 0;
        if (grown > 0 && (above < 0 || comingBack > shownOfThem)) result.addedAboveInScrollback = grown - shownOfThem;
        result.rewrappedFirst = 1;
        result.rewrappedLast = oldRows;
        return result;
    }
    if (rewrapped) {
        int needed = oldRows - rows;
        int dropped = oldRows - cursorBefore < needed ? oldRows - cursorBefore : needed;
        int pushed = needed - dropped;
        int last = oldRows - dropped;
        if (row != cursorRowAfterRewrap(rows, columns, last, cursorBefore, cursorColumnBefore))
            return result;
        result.alreadyThere = pushed;
        result.modelRowsLeaving = screenRows > consoleRows ? screenRows - consoleRows : 0;
        result.rewrappedFirst = pushed + 1;
        result.rewrappedLast = last;
        return result;
    }
    if (rows > oldRows) {
        int moved = row - cursorBefore;
        if (moved < 0 || moved > rows - oldRows) return result;
        // The rows that left the console's top in an earlier shrink come
        // back from the model: the terminal shows those again too.
        int grown = consoleRows - screenRows;
        int comingBack = rowsComingBack(grown);
        result.shownAgain = moved > comingBack ? moved - comingBack : 0;
    } else {
        int pushed = cursorBefore - row;
        if (pushed < 0 || pushed > oldRows - rows) return result;
        result.alreadyThere = pushed;
        result.modelRowsLeaving = screenRows > consoleRows ? screenRows - consoleRows : 0;
    }
    return result;
}

// A terminal that rewraps the cells written (tmux) and has narrowed pushed
// the lines its longer rows now take off its top into its scrollback.
struct PushedByNarrowing {
    int alreadyThere = 0;  // of the rows that left the console's top since the last frame
    int consoleRows = 0;   // of the console's own rows, from its top
    bool rewrapped = false;  // what it shows was rewrapped
};

// Of the rows that left the console's top since the last frame, those it
// pushed whole are not passed there again; the console's own rows it pushed
// leave its screen by a delete once they scroll off.
PushedByNarrowing takeRowsPushedByNarrowing(int oldRows, int oldColumns, const ScrollbackAfterResize& moved) {
    PushedByNarrowing pushed;
    if (!renderer.rewrapsWrittenCells || renderer.guest || renderer.noticeShown) return pushed;
    if (renderer.columns >= oldColumns || oldRows != screenRows || oldColumns != screenColumns) return pushed;
    // After a change of height, only the rows the terminal kept were
    // rewrapped, after those it had put into its scrollback.
    int first = 1, last = oldRows, before = 0;
    if (moved.rewrappedFirst > 0) {
        first = moved.rewrappedFirst;
        last = moved.rewrappedLast;
        before = moved.alreadyThere;
    } else if (renderer.rows != oldRows) {
        return pushed;
    }
    // (Lines of its scrollback shown again may have been rewrapped too.)
    pushed.rewrapped = true;
    pushed.consoleRows = moved.addedAboveInScrollback;
    if (pushed.consoleRows > renderer.topRowsInScrollback) renderer.topRowsInScrollback = pushed.consoleRows;
    int whole = 0, begun = 0;
    if (rowsPushedByRewrap(renderer.columns, first, last, moved.broughtBack, whole, begun) <= 0) return pushed;
    whole += before;
    begun += before;
    int leftTop = static_cast<int>(screen.scrolledOff.ends.size());
    if (screen.scrolledOff.overflowed) leftTop = 0;
    leftTop += moved.modelRowsLeaving;
    pushed.alreadyThere = whole < leftTop ? whole : leftTop;
    pushed.consoleRows += begun > leftTop ? begun - leftTop : 0;
    if (pushed.consoleRows > renderer.topRowsInScrollback) renderer.topRowsInScrollback = pushed.consoleRows;
    return pushed;
}

// Each part of a rewrapped row but its last runs on into the next line for
// the terminal, which would join them again as it widens, and pull lines
// back out of its scrollback in their place. Every row is erased whole,
// which ends that, before the repaint; so is the top row, where the rest of
// a row whose first part went to the scrollback may stand.
void eraseRewrappedRows() {
    renderer.out += "\033[0m\033[r";
    for (int row = 1; row <= renderer.rows; ++row) {
        appendCursorMove(renderer.out, row, 1);
        renderer.out += "\033[2K";
    }
    renderer.attribute = renderer.cursorRow = renderer.cursorColumn = unknownState;
    renderer.regionTop = renderer.regionBottom = unknownState;
}

// At the prompt, the console's rows the terminal pushed off its top as it
// narrowed leave the console's text above the status line too, as they left
// the terminal's screen (the rows below move up): a further narrowing then
// pushes other rows, not those a second time. A running command's screen is
// its own, and keeps them until they scroll off.
void letPushedRowsLeave(int count) {
    if (commandRunning || count <= 0) return;
    int textRows = screenRows - 2;
    if (count > textRows) count = textRows;
    if (count > renderer.topRowsInScrollback) count = renderer.topRowsInScrollback;
    renderer.topRowsInScrollback = count;  // so that their scroll is a delete
    scrollRows(1, textRows, count, screen.attribute);
}

// Takes the terminal's size, and the console's from it (the cells, a running
// command's emulation and pseudo-terminal); false when it had not changed.
bool takeTerminalSize() {
    int rows = 0, columns = 0;
    if (!readTerminalSize(rows, columns)) return false;
    if (rows == renderer.rows && columns == renderer.columns) return false;
    int oldRows = renderer.rows, oldColumns = renderer.columns;
    int cursorBefore = renderer.cursorRow, cursorColumnBefore = renderer.cursorColumn;
    renderer.rows = rows;
    renderer.columns = columns;
    int consoleRows = 0, consoleColumns = 0;
    consoleSizeFor(rows, columns, consoleRows, consoleColumns);
    ScrollbackAfterResize moved = measureRowsMoved(oldRows, oldColumns, cursorBefore, cursorColumnBefore,
                                                   consoleRows, consoleColumns);
    // The terminal's screen has the height it showed; the pseudo-terminal's
    // follows. Back at the height it had, nothing changed on it.
    if (moved.heightShown > 0 && moved.heightShown != rows) {
        rows = renderer.rows = moved.heightShown;
        if (rows == oldRows && columns == oldColumns) return false;
        consoleSizeFor(rows, columns, consoleRows, consoleColumns);
        moved = ScrollbackAfterResize();
    }
    // A shorter terminal puts its top rows into its scrollback, those it
    // held there already too.
    if (rows < oldRows) renderer.topRowsInScrollback = 0;
    PushedByNarrowing pushed = takeRowsPushedByNarrowing(oldRows, oldColumns, moved);
    if (pushed.alreadyThere > moved.alreadyThere) moved.alreadyThere = pushed.alreadyThere;
    pushTopRowsToScrollback(moved.shownAgain);
    if (pushed.rewrapped) eraseRewrappedRows();
    // A flood's rows that left the top since the last frame still reach the
    // scrollback, before the cells take the new size.
    sendScrolledOffRowsToScrollback(moved.alreadyThere, moved.modelRowsLeaving);
    // The rows about to leave the console's top, as long as the terminal
    // has them in its scrollback.
    static bool rowsAboveWrittenCleared = false;
    if (!rowsAboveWrittenCleared) {
        for (int& written : rowsAboveWritten) written = unknownState;
        rowsAboveWrittenCleared = true;
    }
    for (int row = 1; row <= screenRows - consoleRows; ++row)
        rowsAboveWritten[screen.rowOrder[row - 1]] = row <= oldRows ? renderer.writtenColumns[row - 1] : unknownState;
    if (consoleRows != screenRows || consoleColumns != screenColumns) {
        int oldConsoleRows = screenRows, oldConsoleColumns = screenColumns;
        resizeModel(consoleRows, consoleColumns);
        resizeEmulation(oldConsoleRows, oldConsoleColumns);
        resizeCommandTerminal(screenRows, screenColumns);
    }
    letPushedRowsLeave(pushed.consoleRows);
    refreshTerminalRestore();  // a way out before the next frame finds the new size
    return true;
}

// Every cell to be sent afresh, over what the terminal shows (not erased as
// a whole: tmux would keep a whole-screen erase's rows in its scrollback, a
// second copy of each), or as the too-small notice.
void forgetWholeScreen() {
    if (!terminalTooSmall(renderer.rows, renderer.columns)) {
        renderer.out += "\033[0m\033[r";
        eraseOutsideConsole();
    }
    forgetShownScreen();
}

void repaintWholeScreen() {
    forgetWholeScreen();
    renderToTerminal();
}

}  // namespace

void pinScreenSize(int rows, int columns) {
    pinnedRows = rows;
    pinnedColumns = columns;
}

void consoleSizeFor(int terminalRows, int terminalColumns, int& rows, int& columns) {
    if (pinnedRows > 0) {
        rows = pinnedRows;
        columns = pinnedColumns;
        return;
    }
    rows = clampedTo(terminalRows, minimumScreenRows, maximumScreenRows);
    columns = clampedTo(terminalColumns, minimumScreenColumns, maximumScreenColumns);
}

bool terminalTooSmall(int terminalRows, int terminalColumns) {
    return terminalRows < screenRows || terminalColumns < screenColumns;
}

void followTerminal() {
    TerminalChange change = takeTerminalChange();
    if (change.continued) {
        // The shell that had the terminal meanwhile drew over the screen:
        // every cell, colour and the cursor's look sent afresh, at the size
        // the terminal has now.
        if (renderer.guest) {
            forgetShownScreen();
            renderToTerminal();
            return;
        }
        sizeHeld = false;
        renderer.topRowsInScrollback = 0;  // the other shell may have moved the rows
        takeTerminalSize();
        repaintWholeScreen();
        return;
    }
    if (!change.resized || renderer.guest) return;
    long long nowMs = monotonicMilliseconds();
    bool inBurst = nowMs - lastResizeMs < sizeGatherMs;
    lastResizeMs = nowMs;
    if (commandRunning && (inBurst || sizeHeld)) {
        sizeHeld = true;
        return;
    }
    lastSizeTakenMs = nowMs;
    if (!takeTerminalSize()) return;
    ++resizes;
    // While a command runs its frame comes once the command has drawn for
    // the new size: a storm of resizes is not a storm of repaints.
    if (commandRunning) forgetWholeScreen();
    else repaintWholeScreen();
}

int terminalResizes() { return resizes; }

void setCommandRunning(bool running) {
    commandRunning = running;
    // What a run held is taken before the prompt; a run starts no burst.
    if (!running && sizeHeld) takeHeldTerminalSize(true);
    if (running) lastResizeMs = lastSizeTakenMs = -1000000000LL;
}

bool terminalSizeHeld() { return sizeHeld; }

long long millisecondsUntilHeldSizeDue() {
    if (!sizeHeld) return -1;
    long long rested = lastResizeMs + sizeGatherMs;
    long long heldLongest = lastSizeTakenMs + sizeLongestHoldMs;
    long long left = (rested < heldLongest ? rested : heldLongest) - monotonicMilliseconds();
    return left > 0 ? left : 0;
}

bool takeHeldTerminalSize(bool now) {
    if (!sizeHeld || (!now && millisecondsUntilHeldSizeDue() != 0)) return false;
    sizeHeld = false;
    lastSizeTakenMs = monotonicMilliseconds();
    // The terminal went through other sizes meanwhile and shows none of the
    // screen as it was, even when the burst ended at the size it began with.
    if (takeTerminalSize()) ++resizes;
    forgetWholeScreen();  // drawn by the run's next frame, or the prompt's
    return true;
}

void askCursorAfterResizes() { cursorQueriesAnswered = true; }
