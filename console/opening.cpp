// Opening the console: what the terminal is and can do (the system's facts)
// taken into the renderer and the key decoder, the console's size from the
// terminal's, zerak's full screen or zhelp's guest screen, and a guest's
// question for where the cursor stands.
#include "console/console.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/host/cursor_form.h"
#include "console/host/host_reports.h"
#include "console/host/terminal_mode_bytes.h"
#include "console/host/terminal_replies.h"
#include "console/host/terminal_restore.h"
#include "console/internal.h"
#include "console/model/renderer.h"
#include "console/model/screen.h"
#include "console/run/screen_size.h"
#include "console/system/system.h"

namespace {

const char* programOf(TerminalKind kind) { return kind == TerminalKind::Host ? "zerak" : "zhelp"; }

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// tmux by its own TERM, or by the older one it gave (screen's) where it says
// it is there and screen does not.
bool isTmux(const TerminalFacts& facts) {
    if (!facts.termSet) return false;
    return startsWith(facts.term, "tmux") || (facts.tmux && !facts.sty && startsWith(facts.term, "screen"));
}

// The renderer and the key decoder take what the terminal can do.
void takeFacts(const TerminalFacts& facts) {
    // Colours as terminfo counts them; a terminal it knows without any is monochrome.
    if (facts.colours > 0) renderer.colours = facts.colours;
    else if (facts.described) renderer.colours = 0;
    if (!facts.hideCursor.empty()) renderer.hideCursor = facts.hideCursor;
    if (!facts.showCursor.empty()) renderer.showCursor = facts.showCursor;
    renderer.shapeForm = cursorShapeFormFor(facts.cursorStyles, facts.termSet ? facts.term.c_str() : nullptr,
                                            facts.tmux, facts.sty);
    renderer.erasesInColour = facts.erasesInColour;
    // tmux erases in the colour set, though its entry leaves out bce, and
    // rewraps a line as far as it was written.
    if (isTmux(facts)) renderer.erasesInColour = renderer.rewrapsWrittenCells = true;
    for (std::size_t i = 0; i < facts.keySequences.size(); ++i)
        keyDecoder().addSequence(facts.keySequences[i], facts.keyScanCodes[i]);
    // A terminal whose Backspace sends BS: then BS is no Ctrl-H for a command.
    if (facts.backspaceIsBS) keyDecoder().setBackspaceByte('\b');
    renderer.utf8 = facts.utf8;
}

// The terminal described and taken over, the console sized from it; a
// terminal that cannot hold the console ends the program with the reason.
void openTerminal(TerminalKind kind) {
    renderer.guest = kind == TerminalKind::Guest;
    renderer.topRowsInScrollback = 0;
    forgetShownScreen();
    TerminalFacts facts;
    if (!describeTerminal(kind, facts)) std::exit(1);
    if (facts.described && !facts.cursorAddressing) {
        std::fprintf(stderr, "%s: the terminal (TERM=%s) cannot move its cursor; %s needs a full-screen terminal\n",
                     programOf(kind), facts.term.c_str(), programOf(kind));
        std::exit(1);
    }
    takeFacts(facts);
    int consoleRows = 25, consoleColumns = 80;
    if (facts.sized || kind == TerminalKind::Host)
        consoleSizeFor(facts.rows, facts.columns, consoleRows, consoleColumns);
    setModelSize(consoleRows, consoleColumns);
    if (kind == TerminalKind::Host && (!facts.sized || terminalTooSmall(facts.rows, facts.columns))) {
        std::fprintf(stderr, "%s\n", tooSmallNotice(programOf(kind), facts.rows, facts.columns).c_str());
        std::exit(1);
    }
    // A guest draws where it is told; the terminal clips what does not fit.
    renderer.rows = kind == TerminalKind::Host ? facts.rows : screenRows;
    renderer.columns = kind == TerminalKind::Host ? facts.columns : screenColumns;
    // What the terminal showed goes to its scrollback rather than being erased.
    std::string firstBytes;
    if (kind == TerminalKind::Host) {
        firstBytes += "\033[0m\033[r";
        appendCursorMove(firstBytes, facts.rows, 1);
        firstBytes.append(static_cast<std::size_t>(facts.rows), '\n');
        firstBytes += "\033[H\033[2J";
        firstBytes += bracketedPasteOn;  // for as long as zerak runs
    }
    // The way out is ready before the signal handlers that may take it.
    keepCursorStyleReset(cursorStyleResetFor(facts.cursorStyles, facts.cursorStyleReset));
    if (!takeTerminalOver(kind, firstBytes)) std::exit(1);
}

// A guest learns where the cursor stands and the attribute of the cell under
// it by asking the terminal; zerak's emulation answers both, another terminal
// only the position.
void askTerminalForCursor(int& row, int& column, int& attribute) {
    sendToTerminal("\033[>437n\033[6n");
    std::string received;
    long long deadline = monotonicMilliseconds() + 1000;
    bool positionKnown = false;
    while (!positionKnown) {
        long long left = deadline - monotonicMilliseconds();
        if (left <= 0) break;
        char bytes[256];
        std::size_t count = waitForTypedBytes(static_cast<int>(left), bytes, sizeof bytes);
        if (count == 0) continue;
        received.append(bytes, count);
        positionKnown = takeCursorPositionReply(received, row, column);
    }
    takeCellAttributeReply(received, attribute);
    // Whatever else came is keys typed ahead.
    keyDecoder().feed(received.data(), received.size(), monotonicMilliseconds());
}

}  // namespace

void openHostConsole() {
    openTerminal(TerminalKind::Host);
    askCursorAfterResizes();
    nameBundledInterpreter();
    startOnFullScreen();
    resetToOpeningState();
    renderToTerminal();
    startHostReports();
}

void openGuestConsole() {
    openTerminal(TerminalKind::Guest);
    resetScreen(unknownCode, 7);
    int row = screenRows, column = 1, attribute = 7;
    askTerminalForCursor(row, column, attribute);
    if (row < 1) row = 1;
    if (row > screenRows) row = screenRows;
    if (column < 1) column = 1;
    if (column > screenColumns) column = screenColumns;
    cellAt(row, column).attribute = static_cast<std::uint8_t>(attribute);
    screen.row = row;
    screen.column = column;
    screen.cursorVisible = true;
    screen.shapeStart = screen.shapeStop = defaultShape;
    forgetShownScreen();
    resetToOpeningState();
    renderToTerminal();
}
