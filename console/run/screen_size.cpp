// The console's size policy: the console's size from the terminal's (the
// bounds, the pin of --screen), the too-small rule and the order in which a
// change of size reaches the cells, the emulation and the command's terminal,
// the repaint after a resize or a stop, and the pace at which a burst of
// resizes reaches a running command.
#include "console/run/screen_size.h"

#include "console/console.h"
#include "console/internal.h"
#include "console/emulation/emulation.h"
#include "console/host/terminal_restore.h"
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

// Takes the terminal's size, and the console's from it (the cells, a running
// command's emulation and pseudo-terminal); false when it had not changed.
bool takeTerminalSize() {
    int rows = 0, columns = 0;
    if (!readTerminalSize(rows, columns)) return false;
    if (rows == renderer.rows && columns == renderer.columns) return false;
    renderer.rows = rows;
    renderer.columns = columns;
    // A flood's rows that left the top since the last frame still reach the
    // scrollback, before the cells take the new size.
    sendScrolledOffRowsToScrollback();
    int consoleRows = 0, consoleColumns = 0;
    consoleSizeFor(rows, columns, consoleRows, consoleColumns);
    if (consoleRows != screenRows || consoleColumns != screenColumns) {
        int oldRows = screenRows, oldColumns = screenColumns;
        resizeModel(consoleRows, consoleColumns);
        resizeEmulation(oldRows, oldColumns);
        resizeCommandTerminal(screenRows, screenColumns);
    }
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
