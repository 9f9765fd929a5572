// The renderer's choices for the terminal it draws on: the cursor's shape in
// each terminal family's form, a monochrome terminal's reverse video and
// bold, a frame's bells collapsed into one, trailing blanks erased, and on a
// terminal that rewraps the cells written, how far each row was written and
// the rows it pushed into its scrollback, which leave by a delete.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/internal.h"
#include "console/model/renderer.h"
#include "console/model/screen.h"
#include "console/system/memory/memory_console.h"
#include "tests/support/host_terminal.h"

namespace {

// Each test draws on a terminal of its own kind; the next gets the default back.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override { openMemoryConsole(); }
    void TearDown() override {
        renderer.colours = 256;
        renderer.shapeForm = CursorShapeForm::Styles;
        renderer.bellDue = false;
        renderer.erasesInColour = renderer.rewrapsWrittenCells = false;
        renderer.guest = false;
        openMemoryConsole();
    }
    // The frame after the model changed, from a terminal that showed nothing.
    std::string frame() {
        renderer.out.clear();
        renderFrame();
        std::string out = renderer.out;
        renderer.out.clear();
        return out;
    }
};

struct ShapeCase {
    const char* name;
    CursorShapeForm form;
    std::string underline, block, own;  // overwrite, insert, a command's
};

const ShapeCase shapeCases[] = {
    {"DECSCUSR (Ss, xterm, tmux, screen under TMUX or STY)", CursorShapeForm::Styles, "\x1b[3 q", "\x1b[1 q",
     "\x1b[0 q"},
    {"the Linux console's cursor size", CursorShapeForm::LinuxConsole, "\x1b[?2c", "\x1b[?6c", "\x1b[?0c"},
    {"no form at all", CursorShapeForm::None, "", "", ""},
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class CursorShapeTest : public RendererTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(CursorShapeTest, EachShapeInTheTerminalsForm) {
    const ShapeCase& c = GetParam();
    renderer.shapeForm = c.form;
    forgetShownScreen();
    frame();
    const struct {
        int start, stop;
        const std::string& expected;
    } steps[] = {{6, 7, c.underline}, {0, 7, c.block}, {defaultShape, defaultShape, c.own}};
    for (const auto& step : steps) {
        // A command runs with the terminal's own shape, which only the console sets.
        screen.shapeStart = step.start;
        screen.shapeStop = step.stop;
        markAllChanged();
        std::string out = frame();
        if (step.expected.empty()) {
            EXPECT_EQ(out.find(" q"), std::string::npos) << out;
            EXPECT_EQ(out.find("\x1b[?"), std::string::npos) << out;
        } else {
            EXPECT_NE(out.find(step.expected), std::string::npos) << step.start << ": " << out;
        }
        EXPECT_EQ(frame(), "");  // sent once, not again each frame
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, CursorShapeTest, ::testing::ValuesIn(shapeCases));

// The Linux console's cnorm ends in its default size, and any size shows the
// cursor: the block is sent again after cnorm, and never while hidden.
TEST_F(RendererTest, TheLinuxConsoleKeepsItsShapeOverHidingAndShowing) {
    renderer.shapeForm = CursorShapeForm::LinuxConsole;
    renderer.showCursor = "\x1b[?25h\x1b[?0c";
    renderer.hideCursor = "\x1b[?25l\x1b[?1c";
    setCursorShape(0, 7);
    forgetShownScreen();
    std::string out = frame();
    EXPECT_NE(out.find("\x1b[?25h\x1b[?0c\x1b[?6c"), std::string::npos) << out;
    setCursorVisible(false);
    out = frame();
    EXPECT_NE(out.find("\x1b[?25l\x1b[?1c"), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b[?6c"), std::string::npos) << out;
    EXPECT_EQ(frame(), "");
    setCursorVisible(true);
    out = frame();
    EXPECT_NE(out.find("\x1b[?25h\x1b[?0c\x1b[?6c"), std::string::npos) << out;
    renderer.showCursor = "\x1b[?25h";
    renderer.hideCursor = "\x1b[?25l";
}

struct AttributeCase {
    const char* name;
    int attribute;
    std::string monochrome;
    std::string colour;
};

const AttributeCase attributeCases[] = {
    {"status line and prompt bar: black on grey", 0x70, "\x1b[0;7m", "\x1b[0;30;47m"},
    {"grey on black", 0x07, "\x1b[0m", "\x1b[0;37;40m"},
    {"bright white on black is bold", 0x0F, "\x1b[0;1m", "\x1b[0;97;40m"},
    {"white on blue stays plain", 0x17, "\x1b[0m", "\x1b[0;37;44m"},
    {"yellow on blue is bold", 0x1E, "\x1b[0;1m", "\x1b[0;93;44m"},
    {"dark grey on grey: bold in reverse", 0x78, "\x1b[0;1;7m", "\x1b[0;90;47m"},
    {"blinking black on grey", 0xF0, "\x1b[0;5;7m", "\x1b[0;5;30;47m"},
};

void PrintTo(const AttributeCase& c, std::ostream* out) { *out << c.name; }

class AttributeTest : public RendererTest, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(AttributeTest, MonochromeAndColour) {
    const AttributeCase& c = GetParam();
    std::string out;
    renderer.colours = 0;
    appendAttribute(out, c.attribute);
    EXPECT_EQ(out, c.monochrome);
    out.clear();
    renderer.colours = 256;
    appendAttribute(out, c.attribute);
    EXPECT_EQ(out, c.colour);
}

INSTANTIATE_TEST_SUITE_P(Terminals, AttributeTest, ::testing::ValuesIn(attributeCases));

TEST_F(RendererTest, AMonochromeFrameSendsNoColours) {
    renderer.colours = 0;
    forgetShownScreen();
    setColours(0, 7);
    moveCursor(24, 1);
    writeText("12-22-2026 10:30:00");
    setColours(7, 0);
    moveCursor(1, 1);
    writeText("text");
    std::string out = frame();
    EXPECT_NE(out.find("\x1b[0;7m12-22-2026 10:30:00"), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b[0;3"), std::string::npos) << out;
    EXPECT_EQ(out.find(";4"), std::string::npos) << out;
}

TEST_F(RendererTest, BellsBeforeAFrameRingOnceAfterItsCells) {
    frame();
    beginTestEmulation();
    EXPECT_EQ(feedTestEmulation("a\a\a\a\ab"), "");
    std::string out = frame();
    endTestEmulation();
    size_t bell = out.find('\a');
    ASSERT_NE(bell, std::string::npos) << out;
    EXPECT_EQ(out.find('\a', bell + 1), std::string::npos) << out;
    EXPECT_GT(bell, out.find('b'));
    EXPECT_EQ(frame().find('\a'), std::string::npos);  // rung, and not again
}

struct EraseCase {
    const char* name;
    bool erasesInColour;
    bool guest;
    int extraColumns;  // the terminal is wider than the console by this much
    int foreground, background;
    bool erased;
};

const EraseCase eraseCases[] = {
    {"grey on black on a terminal that erases in colour", true, false, 0, 7, 0, true},
    {"another colour is written: the erase would show the terminal's foreground", true, false, 0, 7, 1, false},
    {"a terminal that erases in its own colours", false, false, 0, 7, 0, false},
    {"a terminal wider than the console: the erase would reach past it", true, false, 10, 7, 0, false},
    {"a guest draws on someone else's screen", true, true, 0, 7, 0, false},
};

void PrintTo(const EraseCase& c, std::ostream* out) { *out << c.name; }

class EraseTest : public RendererTest, public ::testing::WithParamInterface<EraseCase> {};

// A row of a repainted screen: its text, then its blanks as one erase where
// that draws the same cells, else as written blanks.
TEST_P(EraseTest, TrailingBlanksOfARepaintedRow) {
    const EraseCase& c = GetParam();
    renderer.erasesInColour = c.erasesInColour;
    renderer.guest = c.guest;
    renderer.columns = screenColumns + c.extraColumns;
    setColours(c.foreground, c.background);
    clearScreen();
    moveCursor(3, 1);
    writeText("hello");
    forgetShownScreen();
    std::string out = frame();
    renderer.columns = screenColumns;
    EXPECT_EQ(out.find("hello\x1b[K") != std::string::npos, c.erased) << out;
    EXPECT_EQ(out.find(std::string(40, ' ')) == std::string::npos, c.erased) << out;
    EXPECT_EQ(frame(), "");  // what the terminal shows is what the model holds
}

INSTANTIATE_TEST_SUITE_P(Terminals, EraseTest, ::testing::ValuesIn(eraseCases));

// On a terminal that rewraps a row as far as it was written, a repainted
// row is erased whole before its text, so that its blanks are not written
// (nor left written by an earlier frame) and it rewraps as one line.
TEST_F(RendererTest, ARowIsErasedWholeBeforeItsTextWhereTheTerminalRewrapsWrittenCells) {
    renderer.erasesInColour = renderer.rewrapsWrittenCells = true;
    setColours(7, 0);
    clearScreen();
    moveCursor(3, 1);
    for (int i = 0; i < 7; ++i) writeText("xxxxxxxxxx");
    forgetShownScreen();
    frame();
    moveCursor(3, 1);
    writeText("hello");
    writeText(spaces(65));
    std::string out = frame();
    std::size_t rowStart = out.find("\x1b[3;1H");
    ASSERT_NE(rowStart, std::string::npos) << out;
    std::size_t erase = out.find("\x1b[K", rowStart);
    ASSERT_NE(erase, std::string::npos) << out;
    EXPECT_NE(out.find("hello", erase), std::string::npos) << out;
    EXPECT_EQ(out.find(' '), std::string::npos) << out;
    EXPECT_EQ(frame(), "");  // what the terminal shows is what the model holds
}

// Only a run with enough changed blanks goes as an erase; a few changed
// cells in a row already shown are written.
TEST_F(RendererTest, ABlankRowShownBeforeTakesItsTextWithoutAnErase) {
    renderer.erasesInColour = true;
    setColours(7, 0);
    clearScreen();
    forgetShownScreen();
    frame();
    moveCursor(5, 10);
    writeText("abc");
    std::string out = frame();
    EXPECT_NE(out.find("abc"), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b[K"), std::string::npos) << out;
    moveCursor(5, 10);
    writeText(spaces(3));
    out = frame();
    EXPECT_EQ(out.find("\x1b[K"), std::string::npos) << out;
}

// A row coloured to its end (the status line, the prompt bar) rewraps as its
// text alone on a terminal that rewraps the cells written: its blanks are
// erased in its colour, never written.
TEST_F(RendererTest, ARowColouredToItsEndIsErasedInItsColourWhereTheTerminalRewrapsWrittenCells) {
    renderer.erasesInColour = renderer.rewrapsWrittenCells = true;
    setColours(0, 7);
    moveCursor(24, 1);
    writeText("12-26-2026 05:12:58");
    writeText(spaces(61));
    forgetShownScreen();
    std::string out = frame();
    EXPECT_NE(out.find("\x1b[24;1H\x1b[0;30;47m\x1b[K12-26-2026 05:12:58"), std::string::npos) << out;
    EXPECT_EQ(out.find("58 "), std::string::npos) << out;
    EXPECT_EQ(renderer.writtenColumns[23], 19);
    EXPECT_EQ(frame(), "");
}

struct RewrapCase {
    const char* name;
    int rows[3][2];  // a row and how far it was written (0 0 ends the list)
    int columns;     // the terminal's width now
    int pushed, whole, begun;
};

const RewrapCase rewrapCases[] = {
    {"no row longer than the new width", {{1, 40}, {24, 30}}, 40, 0, 0, 0},
    {"a long status line pushes the top row", {{24, 45}}, 40, 1, 1, 1},
    {"long top rows: the last one pushed only in part", {{1, 72}, {2, 72}, {3, 72}}, 40, 3, 1, 2},
    {"a row three times as long", {{5, 80}}, 30, 2, 2, 2},
    {"a row written to the new width exactly stays one line", {{1, 60}}, 60, 0, 0, 0},
    {"how far a row was written is not known", {{7, -1}}, 40, -1, 0, 0},
};

void PrintTo(const RewrapCase& c, std::ostream* out) { *out << c.name; }

class RewrapTest : public RendererTest, public ::testing::WithParamInterface<RewrapCase> {};

// The terminal's rows rewrapped at the new width, as it measures them: the
// lines pushed off its top, and how many of its top rows went with them.
TEST_P(RewrapTest, RowsPushedOffTheTopByANarrowing) {
    const RewrapCase& c = GetParam();
    for (int row = 0; row < screenRows; ++row) renderer.writtenColumns[row] = 0;
    for (const auto& row : c.rows)
        if (row[0] > 0) renderer.writtenColumns[row[0] - 1] = row[1];
    int whole = -1, begun = -1;
    EXPECT_EQ(rowsPushedByRewrap(c.columns, 1, screenRows, 0, whole, begun), c.pushed);
    if (c.pushed >= 0) {
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(begun, c.begun);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RewrapTest, ::testing::ValuesIn(rewrapCases));

// The top rows the terminal holds in its scrollback leave its screen by a
// delete as they scroll off, the rows after them into its scrollback; a top
// row written over in place is no longer counted.
TEST_F(RendererTest, TopRowsInTheScrollbackLeaveByADelete) {
    renderer.erasesInColour = renderer.rewrapsWrittenCells = true;
    openHostTerminal(screenRows, screenColumns);
    setColours(7, 0);
    clearScreen();
    moveCursor(1, 1);
    for (int line = 1; line <= 5; ++line) {
        writeText(Text(("line " + std::to_string(line)).c_str()));
        newLine();
    }
    renderToTerminal();
    feedHostTerminal(takeTestOutput());
    renderer.topRowsInScrollback = 2;
    scrollRows(1, screenRows - 1, 3, 7);
    renderToTerminal();
    std::string out = takeTestOutput();
    feedHostTerminal(out);
    EXPECT_NE(out.find("\x1b[2M"), std::string::npos) << out;
    EXPECT_EQ(renderer.topRowsInScrollback, 0);
    EXPECT_EQ(hostDifference(), "");
    // (The stand-in keeps rows deleted at its top too; tmux does not: the
    // end-to-end tests count its history.)
    EXPECT_EQ(out.find("\n"), out.rfind("\n")) << out;  // the third row alone scrolls

    renderer.topRowsInScrollback = 2;
    moveCursor(2, 1);
    writeText("over");
    renderToTerminal();
    feedHostTerminal(takeTestOutput());
    EXPECT_EQ(renderer.topRowsInScrollback, 1);
    closeHostTerminal();
}

}  // namespace
