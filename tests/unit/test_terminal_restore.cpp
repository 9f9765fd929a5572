// The bytes that give the terminal back on every way out, and those it is
// sent again after a stop, made from the console's state: the cursor where
// each exit puts it, the modes turned off, the cursor's shape and the title
// given back, the cursor shown last.
#include <gtest/gtest.h>

#include <string>

#include "console/host/terminal_mode_bytes.h"

namespace {

// Pairs console states with the exact escape sequences expected for them and compares the two byte
// for byte. Small builders start from one host state, zerakOn, and change a copy, so a table row
// names what sets it apart. buildRestoreBytes is tried with room to spare and with too little;
// returnBytes and inputModesOn, which switch modes on, are held against the same constants.
const std::string pasteOff = "\033[?2004l";
const std::string modesOff = "\033[?1006l\033[?1003l\033[?1002l\033[?1000l\033[?1004l\033>";
const std::string shapeReset = "\033[0 q";
const std::string shown = "\033[?25h";

// The screen has 25 rows, so terminalRows decides what lies below it: 40 leaves a row 26 to move
// to, 25 leaves none and the text must scroll.
RestoreState zerakOn(int terminalRows) {
    RestoreState state;
    state.screenRows = 25;
    state.terminalRows = terminalRows;
    state.cursorRow = 7;
    state.cursorColumn = 12;
    state.cursorStyleReset = shapeReset;
    state.showCursor = shown;
    return state;
}

RestoreState guestAt(int row, int column) {
    RestoreState state = zerakOn(25);
    state.host = false;
    state.cursorRow = row;
    state.cursorColumn = column;
    return state;
}

// On an exit these modes show up as modesOff alone; after a stop, Drags gives ?1002h with ?1006h,
// and focusEvents gives ?1004h.
RestoreState withInputAsked(RestoreState state) {
    state.inputAsked = true;
    state.input.mouse = MouseTracking::Drags;
    state.input.focusEvents = true;
    return state;
}

RestoreState withTitle(RestoreState state) {
    state.lastBytes = "\033[23;0t";
    return state;
}

struct RestoreCase {
    const char* what;
    RestoreState state;
    TerminalExit exit;
    std::string bytes;
};

// The strings joined here must stay defined above the table, since globals of one file are
// initialised in order. A guest's row depends on its column: from 10,5 the cursor goes to row 11,
// from 10,1 it stays on 10.
const RestoreCase restoreCases[] = {
    {"at the cursor", zerakOn(40), TerminalExit::AtCursor,
     "\033[0m" + pasteOff + "\033[r\033[7;12H" + shapeReset + shown},
    {"below the screen on a taller terminal", zerakOn(40), TerminalExit::BelowScreen,
     "\033[0m" + pasteOff + "\033[r\033[26;1H" + shapeReset + shown},
    {"below the screen on a terminal no taller: the last row scrolled up", zerakOn(25),
     TerminalExit::BelowScreen, "\033[0m" + pasteOff + "\033[r\033[25;1H\n" + shapeReset + shown},
    {"the cursor kept on the terminal that shrank", [] {
         // Row 20 lies outside a terminal of 5 rows, so the row comes down to 5 while column 12 is
         // kept.
         RestoreState state = zerakOn(5);
         state.cursorRow = 20;
         return state;
     }(), TerminalExit::AtCursor, "\033[0m" + pasteOff + "\033[r\033[5;12H" + shapeReset + shown},
    {"a command's input modes turned off", withInputAsked(zerakOn(40)), TerminalExit::AtCursor,
     "\033[0m" + pasteOff + modesOff + "\033[r\033[7;12H" + shapeReset + shown},
    {"the title popped last before the cursor is shown", withTitle(zerakOn(40)), TerminalExit::AtCursor,
     "\033[0m" + pasteOff + "\033[r\033[7;12H" + shapeReset + "\033[23;0t" + shown},
    {"a guest below the row its cursor is on", guestAt(10, 5), TerminalExit::BelowScreen,
     "\033[0m\033[r\033[11;1H" + shapeReset + shown},
    {"a guest whose cursor starts a line stays on it", guestAt(10, 1), TerminalExit::BelowScreen,
     "\033[0m\033[r\033[10;1H" + shapeReset + shown},
    {"a guest on the bottom row scrolls up", guestAt(25, 3), TerminalExit::BelowScreen,
     "\033[0m\033[r\033[25;1H\n" + shapeReset + shown},
};

TEST(TerminalRestoreTest, EachWayOutGivesTheTerminalBack) {
    for (const RestoreCase& c : restoreCases) {
        char buffer[256];
        int length = buildRestoreBytes(c.state, c.exit, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), c.bytes) << c.what;
    }
}

TEST(TerminalRestoreTest, OverlongBytesAreCutButTheCursorIsStillShown) {
    RestoreState state = zerakOn(40);
    state.cursorStyleReset = std::string(300, 'x');
    char buffer[256];
    int length = buildRestoreBytes(state, TerminalExit::AtCursor, buffer, sizeof buffer);
    std::string bytes(buffer, static_cast<std::size_t>(length));
    // The 300 bytes overfill the part ahead of the last sequence, which stops at restoreBytesLimit
    // - 1; the 6 bytes of shown are added after the cut.
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(restoreBytesLimit - 1) + shown.size());
    EXPECT_EQ(bytes.substr(bytes.size() - shown.size()), shown);
    EXPECT_EQ(bytes.substr(0, 4), "\033[0m");
}

TEST(TerminalRestoreTest, TheBufferIsNeverOverrun) {
    RestoreState state = withTitle(withInputAsked(zerakOn(25)));
    state.showCursor = std::string(100, 'y');
    char buffer[40];
    // The reset, paste and mode sequences alone take 4 + 8 + 42 = 54 bytes, so the result is the
    // buffer's full 40, not the length wanted.
    EXPECT_EQ(buildRestoreBytes(state, TerminalExit::BelowScreen, buffer, sizeof buffer), 39 + 1);
}

struct ReturnCase {
    const char* what;
    RestoreState state;
    std::string bytes;
};

const ReturnCase returnCases[] = {
    {"zerak's own bracketed paste", zerakOn(25), "\033[?2004h"},
    {"and what a running command asked for", withInputAsked(zerakOn(25)),
     "\033[?2004h" + modesOff + "\033[?1002h\033[?1006h\033[?1004h"},
    {"a guest asks for nothing", guestAt(3, 3), ""},
};

TEST(TerminalRestoreTest, AfterAStopTheTerminalIsAskedForItsModesAgain) {
    for (const ReturnCase& c : returnCases) EXPECT_EQ(returnBytes(c.state), c.bytes) << c.what;
}

struct ModesCase {
    TerminalInputModes modes;
    std::string bytes;
};

TEST(TerminalRestoreTest, InputModesAskForTheMouseInTheExtendedForm) {
    // The initialisers go by position, so reordering the fields of TerminalInputModes changes what
    // a row asks for. Each row with a mouse mode expects ?1006h, though no flag names it.
    const ModesCase cases[] = {
        {{}, modesOff},
        {{MouseTracking::Clicks, false, false, false}, modesOff + "\033[?1000h\033[?1006h"},
        {{MouseTracking::Drags, false, true, false}, modesOff + "\033[?1002h\033[?1006h\033=" },
        {{MouseTracking::Motion, true, true, true}, modesOff + "\033[?1003h\033[?1006h\033[?1004h\033="},
    };
    for (const ModesCase& c : cases) EXPECT_EQ(inputModesOn(c.modes), c.bytes);
}

}  // namespace
