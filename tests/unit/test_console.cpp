// The console's cell rules, text operations, clock and renderer, over the
// in-memory console: writing and the fit rule, wrapping at column 80, the
// pending wrap, scrolling rows 1-24 only, and the bytes sent to the terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/system/memory/memory_console.h"

namespace {

// Puts a marker letter in column 1 of every row, so that scrolls show.
void markRows() {
    // Row 1 gets 'A' and row 25 gets 'Y', so the letter of row n is 'A' + n - 1, and an untouched
    // screen reads A to Y from top to bottom. The cursor is put on each row directly, since
    // stepping down with newLine would scroll and shift the letters already written. It ends at
    // row 25, column 2, which is why a case that depends on the position moves the cursor first.
    for (int row = 1; row <= 25; ++row) {
        moveCursor(row, 1);
        writeText(Text(1, static_cast<char>('A' + row - 1)));
    }
}

// The result is narrowed to char so that it compares directly with a character of the expected
// markers string.
char markerOf(int row) { return static_cast<char>(readScreenCharacter(row, 1)); }

// One action on a freshly marked screen and the state it must leave. Comparing column 1 of all
// rows shows at once how often rows 1-24 scrolled and that row 25 stayed put.
struct CellCase {
    const char* name;
    // Held as a function so that it runs only after the loop has opened and marked a new screen,
    // not while the table is built.
    std::function<void()> act;
    // Expected marker of rows 1-25 afterwards ('.' = not checked), cursor, wrap.
    const char* markers;
    // With a wrap pending, this is the place the next character will take, not the last cell
    // written: a text ending in column 80 of row 25 gives row 24, column 1, though nothing has
    // scrolled yet.
    int row, column;
    bool wrapPending;
    // May be null where the markers and the cursor say enough; the loop tests it before calling.
    std::function<void()> check;
};

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { openMemoryConsole(); }
};

TEST_F(ConsoleTest, CellRules) {
    // The fit rule with numbers: from column 78 a row has three cells left. "abcdef" needs six, so
    // it moves whole to row 11 and ends at column 7. A text of 81 can fit no row, so it starts
    // where it is: three cells on row 10, 78 on row 11, cursor at column 79. A newLine after a
    // full row 25 scrolls twice, once for the pending wrap and once for itself, so 'C' comes to
    // row 1.
    const std::vector<CellCase> cases = {
        {"row 25 blanked without a scroll",
         [] { moveCursor(25, 1); writeText(spaces(80)); moveCursor(25, 1); },
         "ABCDEFGHIJKLMNOPQRSTUVWX ", 25, 1, false, nullptr},
        {"row 25 blanked then newLine scrolls twice",
         [] { moveCursor(25, 1); writeText(spaces(80)); newLine(); },
         "CDEFGHIJKLMNOPQRSTUVWX   ", 24, 1, false, nullptr},
        {"newLine on row 24 scrolls rows 1-24 once",
         [] { moveCursor(24, 1); newLine(); },
         "BCDEFGHIJKLMNOPQRSTUVWX Y", 24, 1, false, nullptr},
        {"newLine on row 23 only moves down",
         [] { moveCursor(23, 5); newLine(); },
         "ABCDEFGHIJKLMNOPQRSTUVWXY", 24, 1, false, nullptr},
        {"five full rows stack on rows 20-24 with the wrap pending",
         [] {
             // The first text covers the 'X' of row 24 and leaves the wrap pending. Each of the
             // next four scrolls once before it writes, so four scrolls bring 'E' to row 1, and
             // the last wrap is still pending at the end.
             moveCursor(24, 1);
             for (char c = '1'; c <= '5'; ++c) writeText(Text(80, c));
         },
         "EFGHIJKLMNOPQRSTUVW12345Y", 24, 1, true, nullptr},
        {"a text that does not fit starts on the next row",
         [] { moveCursor(10, 78); writeText("abcdef"); },
         "ABCDEFGHIJaLMNOPQRSTUVWXY", 11, 7, false,
         [] { EXPECT_EQ(screenRowText(11).substr(0, 6), "abcdef"); EXPECT_EQ(readScreenCharacter(10, 78), ' '); }},
        {"a text longer than 80 starts at the cursor and wraps",
         [] { moveCursor(10, 78); writeText(Text(81, 'z')); },
         "ABCDEFGHIJzLMNOPQRSTUVWXY", 11, 79, false,
         [] { EXPECT_EQ(readScreenCharacter(10, 78), 'z'); EXPECT_EQ(readScreenCharacter(11, 78), 'z'); EXPECT_EQ(readScreenCharacter(11, 79), ' '); }},
        {"a text that does not fit on row 25 scrolls and goes to row 24",
         [] { moveCursor(25, 76); writeText("0123456789"); },
         "BCDEFGHIJKLMNOPQRSTUVWX0Y", 24, 11, false,
         [] { EXPECT_EQ(screenRowText(24).substr(0, 10), "0123456789"); EXPECT_EQ(markerOf(25), 'Y'); }},
        {"text wrapping off row 25 continues on a fresh row 24",
         [] { moveCursor(25, 1); writeText(Text(80, 'q') + "rs"); },
         "BCDEFGHIJKLMNOPQRSTUVWXrq", 24, 3, false, nullptr},
        {"text ending in column 80 of row 25 leaves the wrap pending",
         [] { moveCursor(25, 71); writeText(Text(10, 'w')); },
         "ABCDEFGHIJKLMNOPQRSTUVWXY", 24, 1, true, nullptr},
        {"pending wrap then newLine leaves one empty row",
         [] { moveCursor(24, 1); writeText(Text(80, 'p')); newLine(); },
         "CDEFGHIJKLMNOPQRSTUVWp  Y", 24, 1, false, nullptr},
        {"moveCursor cancels the pending wrap",
         [] { moveCursor(24, 1); writeText(Text(80, 'p')); moveCursor(3, 3); writeText("x"); },
         "ABCDEFGHIJKLMNOPQRSTUVWpY", 3, 4, false, nullptr},
        {"an empty text keeps the pending wrap",
         [] { moveCursor(24, 1); writeText(Text(80, 'p')); writeText(""); },
         "ABCDEFGHIJKLMNOPQRSTUVWpY", 24, 1, true, nullptr},
        {"codes 13, 10 and 7 are glyphs, not controls",
         [] { moveCursor(5, 1); writeText("\r\n\a"); },
         "ABCD\rFGHIJKLMNOPQRSTUVWXY", 5, 4, false,
         [] { EXPECT_EQ(screenRowText(5).substr(0, 3), "\r\n\a"); }},
        {"writeNumber writes a sign position and a trailing space",
         [] { moveCursor(6, 17); writeNumber(7); writeNumber(15); writeNumber(0); writeNumber(-3); },
         "ABCDEFGHIJKLMNOPQRSTUVWXY", 6, 30, false,
         [] { EXPECT_EQ(screenRowText(6).substr(16, 14), " 7  15  0 -3  "); }},
        {"clearScreen blanks all 25 rows and homes the cursor",
         [] { setColours(14, 1); clearScreen(); },
         "                         ", 1, 1, false,
         [] { EXPECT_EQ(readScreenAttribute(25, 80), 0x1E); }},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp opened the console once for the whole test, so each case needs its own start, or
        // the scrolls, colours and pending wrap of the one before would carry over.
        openMemoryConsole();
        markRows();
        c.act();
        std::string markers = c.markers;
        // The second bound lets a shorter markers string leave the lower rows unchecked instead of
        // reading past its end.
        for (int row = 1; row <= 25 && row <= static_cast<int>(markers.size()); ++row) {
            if (markers[row - 1] != '.') { EXPECT_EQ(markerOf(row), markers[row - 1]) << "row " << row; }
        }
        EXPECT_EQ(cursorRow(), c.row);
        EXPECT_EQ(cursorColumn(), c.column);
        EXPECT_EQ(wrapIsPending(), c.wrapPending);
        if (c.check) c.check();
    }
}

// A blanked row takes the current colours, not those of the text that scrolled away: background 4
// in the high half and foreground 3 in the low half make 0x43. Row 25 lies outside the scroll and
// keeps attribute 7.
TEST_F(ConsoleTest, ScrollBlanksRow24InTheColoursOfTheMoment) {
    setColours(3, 4);
    moveCursor(24, 1);
    newLine();
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(readScreenAttribute(24, column), 0x43);
    EXPECT_EQ(readScreenAttribute(25, 1), 7);
}

TEST_F(ConsoleTest, SetColoursMapsBlinkAndBackgroundsAbove7) {
    // The attribute is the foreground's low four bits, plus 16 times the background's low three,
    // plus 128 for a foreground above 15. So 23 on 0 gives 7 + 128 = 0x87, and 4 on 9 gives 4 + 16
    // = 0x14, because background 9 falls back to 1.
    struct { int foreground, background, attribute; } cases[] = {
        {7, 0, 7}, {0, 7, 112}, {11, 1, 27}, {23, 0, 0x87}, {31, 15, 0xFF}, {4, 9, 0x14},
    };
    for (const auto& c : cases) {
        setColours(c.foreground, c.background);
        moveCursor(1, 1);
        writeText("x");
        EXPECT_EQ(readScreenAttribute(1, 1), c.attribute) << c.foreground << "," << c.background;
    }
}

TEST_F(ConsoleTest, StartStateScrollsOnceFromRow25) {
    // The memory console starts like a program started on a full screen.
    EXPECT_EQ(cursorRow(), 24);
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(readScreenAttribute(24, 1), 7);
}

TEST_F(ConsoleTest, BadArgumentsEndWithError5) {
    // Mostly values one step outside the accepted range, such as row 26, column 81 or 36 Hz, so
    // that a limit moved by one shows up here.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"moveCursor row 26", [] { moveCursor(26, 1); }},
        {"moveCursor row 0", [] { moveCursor(0, 1); }},
        {"moveCursor column 81", [] { moveCursor(1, 81); }},
        {"readScreenAttribute column 0", [] { readScreenAttribute(1, 0); }},
        {"setColours foreground 32", [] { setColours(32, 0); }},
        {"setColours background 16", [] { setColours(0, 16); }},
        {"setColours negative", [] { setColours(-1, 0); }},
        {"beep below 37 Hz", [] { beep(36, 1); }},
        {"beep negative length", [] { beep(700, -1); }},
        {"beep too long", [] { beep(700, 67108865.0); }},
        {"findText start 0", [] { findText(0, "abc", "b"); }},
        {"findAnyOf start 0", [] { findAnyOf(0, "abc", "b"); }},
        {"leftPart negative", [] { leftPart("abc", -1); }},
        {"rightPart negative", [] { rightPart("abc", -1); }},
        {"midPart start 0", [] { midPart("abc", 0); }},
        {"midPart negative length", [] { midPart("abc", 1, -1); }},
        {"charCode of empty", [] { charCode(""); }},
        {"charFromCode 256", [] { charFromCode(256); }},
        {"runCommand without COMSPEC", [] { unsetenv("COMSPEC"); runCommand("dir"); }},
    };
    for (const auto& [name, act] : cases) {
        SCOPED_TRACE(name);
        // The whole expression runs in a child process, so the exit and the removal of COMSPEC do
        // not reach the tests that follow. The console is opened in the child as well, before the
        // act. The empty pattern accepts whatever is written to stderr; an act that returns
        // normally fails the case.
        EXPECT_EXIT((openMemoryConsole(), act()), ::testing::ExitedWithCode(5), "");
    }
}

TEST_F(ConsoleTest, ErrorReportIsWrittenInLightGreyAfterANewLine) {
    // The screen lives in the child's memory and is gone once it ends, so the child inspects it
    // itself in an exit handler and passes the verdict as its exit status. Exit handlers run last
    // registered first, so the report must be on the screen before exit begins.
    EXPECT_EXIT(
        {
            setColours(14, 1);
            moveCursor(10, 5);
            std::atexit([] {
                // The report stands at the start of row 11, in attribute 7.
                Text row = screenRowText(11);
                // rfind with position 0 matches only at the very start of the row, so this is a
                // prefix test. Attribute 7 proves that the report does not take over the colours
                // 14 on 1 set above.
                bool good = row.rfind(Text("Error 5 in moveCursor"), 0) == 0 && readScreenAttribute(11, 1) == 7;
                // _Exit replaces status 5 with 42 for a good report or 43 for a bad one, and runs
                // no further handlers.
                std::_Exit(good ? 42 : 43);
            });
            moveCursor(99, 1);
        },
        ::testing::ExitedWithCode(42), "");
}

TEST_F(ConsoleTest, TextOperations) {
    EXPECT_EQ(upperCase("abc xyz"), "ABC XYZ");
    // The text is in CP437, where the accented letters lie outside ASCII and their capitals follow
    // no fixed distance, so each pair is checked.
    EXPECT_EQ(upperCase("\x84\x94\x81\x82\xA4\x86\x87"), "\x8E\x99\x9A\x90\xA5\x8F\x80");
    EXPECT_EQ(upperCase("\xE1\xA0"), "\xE1\xA0");  // ß and á stay
    // Positions count from 1 and 0 means not found. A result counts from the start of the text,
    // not from the start position: "bc" sought from 3 in "abcabc" is at 5. An empty pattern is
    // found at the start position, but only while that lies within the text, so start 4 in "abc"
    // gives 0.
    struct { int start; const char* text; const char* pattern; int found; } finds[] = {
        {1, "abc", "", 1}, {4, "abc", "", 0}, {1, "", "", 0}, {1, "", "a", 0},
        {1, "abcabc", "bc", 2}, {3, "abcabc", "bc", 5}, {1, "abc", "abcd", 0}, {2, "abc", "a", 0},
    };
    for (const auto& f : finds) EXPECT_EQ(findText(f.start, f.text, f.pattern), f.found) << f.text << "/" << f.pattern;
    EXPECT_EQ(findAnyOf(1, "copy [a,b]", "[,"), 6);
    EXPECT_EQ(findAnyOf(7, "copy [a,b]", "[,"), 8);
    // An empty set of characters gives the start position, just as an empty pattern does in
    // findText.
    EXPECT_EQ(findAnyOf(1, "abc", ""), 1);
    EXPECT_EQ(findAnyOf(1, "abc", "xyz"), 0);
    EXPECT_EQ(leftPart("abc", 0), "");
    EXPECT_EQ(leftPart("abc", 2), "ab");
    EXPECT_EQ(leftPart("abc", 9), "abc");
    EXPECT_EQ(rightPart("abc", 2), "bc");
    EXPECT_EQ(rightPart("abc", 9), "abc");
    EXPECT_EQ(midPart("abc", 2), "bc");
    EXPECT_EQ(midPart("abc", 5), "");
    EXPECT_EQ(midPart("abcdef", 2, 3), "bcd");
    EXPECT_EQ(midPart("abc", 2, 9), "bc");
    EXPECT_EQ(textLength(""), 0);
    // The code must come back as 0 to 255; a plain signed char would turn this one into -1.
    EXPECT_EQ(charCode("\xFF"), 255);
    // Code 0 is a text of one NUL character, not an empty text.
    EXPECT_EQ(charFromCode(0), Text(1, '\0'));
    EXPECT_EQ(spaces(0), "");
    EXPECT_EQ(spaces(3), "   ");
}

TEST_F(ConsoleTest, TimeIsRoundedToTheNearestSecond) {
    // Half a second is the turning point: 49 hundredths keep the second and 50 move to the next,
    // with the carry going through minutes and hours. At 23:59:59.50 the time already shows
    // 00:00:00 while the date stays on the last of the month.
    struct { int h, m, s, hundredths; const char* time; } cases[] = {
        {12, 34, 56, 49, "12:34:56"}, {12, 34, 56, 50, "12:34:57"}, {12, 59, 59, 99, "13:00:00"},
        {23, 59, 59, 50, "00:00:00"}, {0, 0, 0, 0, "00:00:00"},
    };
    for (const auto& c : cases) {
        setTestTime(2026, 3, 31, c.h, c.m, c.s, c.hundredths);
        EXPECT_EQ(currentTime(), c.time);
        EXPECT_EQ(currentDate(), "03-31-2026");  // the rounding never touches the date
    }
    setTestTime(2026, 1, 2, 3, 4, 5, 20);
    // The shown time changes at the half second, not at the full one: from 5.20 it is 300 ms to
    // 5.50, while 5.70 already shows 6 and has 800 ms to go until 6.50.
    EXPECT_EQ(millisecondsUntilTimeChanges(), 300);
    setTestTime(2026, 1, 2, 3, 4, 5, 70);
    EXPECT_EQ(millisecondsUntilTimeChanges(), 800);
}

TEST_F(ConsoleTest, KeysComeInOrderAndKeyWaitingDoesNotTakeThem) {
    EXPECT_EQ(pollKey(), "");
    EXPECT_FALSE(keyWaiting());
    queueTestKey("a");
    // The length is given because the key begins with a NUL, at which a plain C string would end.
    queueTestKey(Text("\0=", 2));  // F3
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(pollKey(), "a");
    EXPECT_EQ(pollKey(), Text("\0=", 2));
    EXPECT_EQ(pollKey(), "");
}

TEST_F(ConsoleTest, RunCommandLeavesCursorAndColoursAsBefore) {
    // The runner stands in for the command and upsets the position and the colours, so that the
    // checks after the run prove they were put back.
    setTestCommandRunner([](const Text&) {
        // The command sees the cursor where the console had it, in the start shape.
        EXPECT_EQ(cursorShapeStart(), -1);
        EXPECT_TRUE(cursorIsVisible());
        moveCursor(3, 3);
        setColours(4, 2);
        writeText("output");
    });
    setColours(1, 7);
    moveCursor(20, 10);
    setCursorShape(0, 7);
    setCursorVisible(false);
    runCommand("anything");
    EXPECT_EQ(cursorRow(), 20);
    EXPECT_EQ(cursorColumn(), 10);
    EXPECT_EQ(cursorShapeStart(), 0);
    EXPECT_FALSE(cursorIsVisible());
    // Writing is what reveals the restored colours: foreground 1 on background 7 gives 0x71. It
    // comes after the cursor checks because it moves the cursor.
    writeText("z");
    EXPECT_EQ(readScreenAttribute(20, 10), 0x71);
    EXPECT_EQ(screenRowText(3).substr(2, 6), "output");
}

TEST_F(ConsoleTest, RunCommandPassesTheWholeLine) {
    // Static, so that the lambda can fill it without a capture.
    static Text received;
    setTestCommandRunner([](const Text& line) { received = line; });
    runCommand(Text(300, 'x'));
    EXPECT_EQ(received, Text(300, 'x'));
}

// ---- The renderer: what reaches the terminal --------------------------------

TEST_F(ConsoleTest, RendererSendsPcColoursAsExplicitSgr) {
    // PC colours and SGR number red and blue the other way round, so PC 1 is sent as 34 and PC 4
    // as 41 for a background. Foregrounds 8 to 15 use the 90s, and blink adds a 5. The leading 0
    // clears what was set before. Neighbouring cases differ in colour, so the same Q in the same
    // cell still counts as a change.
    struct { int foreground, background; const char* sgr; } cases[] = {
        {0, 7, "\033[0;30;47m"}, {14, 1, "\033[0;93;44m"}, {1, 4, "\033[0;34;41m"},
        {6, 3, "\033[0;33;46m"}, {23, 0, "\033[0;5;37;40m"}, {8, 0, "\033[0;90;40m"},
        {7, 0, "\033[0;37;40m"},
    };
    for (const auto& c : cases) {
        moveCursor(1, 1);
        setColours(c.foreground, c.background);
        // Drops what was sent so far, so that only the bytes of the next write are examined.
        takeTestOutput();
        writeText("Q");
        std::string out = takeTestOutput();
        EXPECT_NE(out.find(std::string(c.sgr) + "Q"), std::string::npos) << c.foreground << "," << c.background
                                                                         << ": " << out;
    }
}

TEST_F(ConsoleTest, RendererSendsOnlyWhatChanged) {
    moveCursor(25, 5);
    writeText("dir");
    takeTestOutput();
    writeText("x");  // typing at the end of a line
    // The terminal's cursor already stands behind "dir", so neither a move nor a colour may come
    // with the letter.
    EXPECT_EQ(takeTestOutput(), "x");
    moveCursor(25, 5);
    writeText("dirx");  // a redraw with nothing new sends only the cursor's moves
    moveCursor(25, 9);
    std::string out = takeTestOutput();
    EXPECT_EQ(out.find("dir"), std::string::npos) << out;
}

TEST_F(ConsoleTest, RendererScrollsWithTheScrollRegion) {
    moveCursor(24, 1);
    writeText("last");
    takeTestOutput();
    newLine();
    std::string out = takeTestOutput();
    // A line feed on the last row of the scroll region makes the terminal itself move the rows up,
    // and row 25 stays because it lies below the region.
    EXPECT_NE(out.find("\033[24;1H\n"), std::string::npos) << out;
    // Rows 1-24 hold 1,920 cells, so a full repaint would go far beyond this bound.
    EXPECT_LT(out.size(), 200u) << "a scroll is not a repaint";
}

TEST_F(ConsoleTest, RendererDrawsCp437GlyphsAsUtf8) {
    moveCursor(1, 1);
    takeTestOutput();
    // Codes 1 and 0x7F would act as control characters if sent raw; they must arrive as the glyphs
    // CP437 gives them.
    writeText("\x01\xC9\xCD\x7F");
    std::string out = takeTestOutput();
    EXPECT_NE(out.find("\u263A\u2554\u2550\u2302"), std::string::npos) << out;
}

}  // namespace
