// A command's output as the console shows it: SGR colours to PC attributes,
// UTF-8 to CP437, scrolling of all 25 rows, replies owed to the command, and
// the alternate screen.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/system/memory/memory_console.h"

namespace {

class EmulationTest : public ::testing::Test {
protected:
    void SetUp() override {
        openMemoryConsole();
        setColours(7, 1);  // the current colours become the command's default colours
        moveCursor(10, 1);
        beginTestEmulation();
    }
    void TearDown() override { endTestEmulation(); }
};

TEST_F(EmulationTest, SgrColoursBecomePcAttributes) {
    struct { const char* sgr; int attribute; } cases[] = {
        {"", 0x17},                    // the default colours: the console's own
        {"\033[31m", 0x14},            // red is PC 4
        {"\033[32;43m", 0x62},         // green on brown
        {"\033[34;46m", 0x31},         // blue on cyan
        {"\033[91m", 0x1C},            // bright red is PC 12
        {"\033[1;31m", 0x1C},          // bold makes it bright, as on the PC
        {"\033[1;91m", 0x1C},
        {"\033[5;33m", 0x96},          // blink is bit 7
        {"\033[7m", 0x71},             // reverse swaps the default colours
        {"\033[7;32;41m", 0x24},       // and given ones
        {"\033[104m", 0x17},           // bright backgrounds show as their dark colour
        {"\033[38;5;12m", 0x19},       // 256-colour indexes below 16 are the palette
        {"\033[38;5;196m", 0x1C},      // pure red is light red to the eye
        {"\033[38;2;0;0;170m", 0x11},  // RGB to the nearest of the 16
        {"\033[48;5;232m", 0x07},      // near-black background
        {"\033[31m\033[0m", 0x17},     // SGR 0 returns to the console's colours
        {"\033[31;42m\033[39;49m", 0x17},
    };
    for (const auto& c : cases) {
        feedTestEmulation("\033[1;1H\033[0m" + std::string(c.sgr) + "X");
        EXPECT_EQ(readScreenCharacter(1, 1), 'X') << c.sgr;
        EXPECT_EQ(readScreenAttribute(1, 1), c.attribute) << "SGR " << c.sgr + (c.sgr[0] ? 1 : 0);
    }
}

TEST_F(EmulationTest, CharactersBecomeCp437CellsAsWideAsTheCommandCounts) {
    feedTestEmulation("\033[2;1H" "caf\xC3\xA9 \xE2\x98\xBA \xE2\x82\xAC \xE4\xB8\xAD| \xE2\x95\x94\xC3");
    feedTestEmulation("\x9F\xC5");  // characters torn across reads: ß, then Y with diaeresis (its stand-in Y)
    feedTestEmulation("\xB8");
    Text row = screenRowText(2);
    EXPECT_EQ(row.substr(0, 17), Text("caf\x82 \x01 E ? | \xC9\xE1Y "));  // the CJK character takes two cells
}

TEST_F(EmulationTest, OutputStartsAtTheCursorAndALineEndOnRow25ScrollsAllRows) {
    feedTestEmulation("first");
    EXPECT_EQ(screenRowText(10).substr(0, 5), "first");
    moveCursor(1, 1);
    writeText("top");
    const Text rowTwo = screenRowText(2);
    feedTestEmulation("\033[25;1Hbottom\r\n");
    EXPECT_EQ(screenRowText(24).substr(0, 6), "bottom");
    EXPECT_EQ(screenRowText(9).substr(0, 5), "first");
    EXPECT_EQ(screenRowText(1), rowTwo);
    EXPECT_EQ(cursorRow(), 25);
}

TEST_F(EmulationTest, RepliesGoBackToTheCommand) {
    EXPECT_EQ(feedTestEmulation("\033[5;7H\033[6n"), "\033[5;7R");
    // A console of ours asks for the attribute under its cursor.
    feedTestEmulation("\033[44;93mQ\033[1D");
    EXPECT_EQ(feedTestEmulation("\033[>437n"), "\033[>437;30n");
}

// A status request for a setting the emulator does not know is answered
// "not valid" by the filter, in whatever pieces it comes: the emulator's own
// reply reads a number as a string (the sanitizer build stops on it). Known
// settings are the emulator's to answer; an abandoned request gets nothing.
TEST_F(EmulationTest, AStatusRequestIsAnsweredInOrder) {
    const std::string invalid = "\033P0$r\033\\";
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::string replies;
    } cases[] = {
        {"unknown", {"\033P$qx\033\\"}, invalid},
        {"empty", {"\033P$q\033\\"}, invalid},
        {"ended by BEL", {"\033P$qxy\a"}, invalid},
        {"long", {"\033P$q" + std::string(100, 'z') + "\033\\"}, invalid},
        {"torn", {"\033P", "$", "q", "x\033", "\\"}, invalid},
        {"controls and NUL inside", {std::string("\033P$q\r\0x\033\\", 9)}, invalid},
        {"not ASCII inside", {"\033P$q\xC3\xA9\033\\"}, invalid},
        {"in order with other replies", {"\033[3;4H\033[6n\033P$qx\033\\\033[6n"},
         "\033[3;4R" + invalid + "\033[3;4R"},
        {"the scroll region is the emulator's", {"\033P$qr\033\\"}, "\033P1$r1;25r\033\\"},
        {"the cursor shape is the emulator's", {"\033P$q q\033\\"}, "\033P1$r1 q\033\\"},
        // The emulator loses a string's part at the end of each of its
        // inputs, unless the guard keeps it, and miscounts the string when
        // anything comes between its Esc and "\\".
        {"a known setting torn", {"\033P$", "qr\033\\"}, "\033P1$r1;25r\033\\"},
        {"a request's end alone in a later piece", {"\033P52;$q", ";$qA\a"}, ""},
        {"torn after the Esc", {"\033P$qr\033", "\\"}, "\033P1$r1;25r\033\\"},
        {"a control between the Esc and \\", {"\033P$qr\033\r\\"}, "\033P1$r1;25r\033\\"},
        {"NUL and DEL between the Esc and \\", {std::string("\033P$qr\033\0\x7F\\", 9)}, "\033P1$r1;25r\033\\"},
        {"cancelled", {"\033P$qx\030\033[6n"}, "\033[10;1R"},
        {"abandoned by Esc", {"\033P$qx\033[6n\033\\"}, "\033[10;1R"},
        {"another device string", {"\033Pzz\033\\"}, ""},
    };
    for (const Case& c : cases) {
        endTestEmulation();
        moveCursor(10, 1);
        beginTestEmulation();
        std::string replies;
        for (const std::string& piece : c.pieces) replies += feedTestEmulation(piece);
        EXPECT_EQ(replies, c.replies) << c.name;
    }
}

// An Esc followed by a character that is not ASCII ends there, in the
// emulator as in the filter: what follows is text, not a sequence (where the
// emulator took it as one, a long run of digits overflowed its number).
TEST_F(EmulationTest, AnEscBeforeACharacterNotAsciiEndsThere) {
    feedTestEmulation("\033\xC3\xA9[31mX\033(\xC3\xA9[2J");
    EXPECT_EQ(cp437Bytes(screenRowText(10).substr(0, 12)), "\x82[31mX\x82[2J  ");
    EXPECT_EQ(readScreenAttribute(10, 6), 0x17);
}

// A command that ends inside a device string does not leave it open for the next.
TEST_F(EmulationTest, ADeviceStringEndsWithItsCommand) {
    feedTestEmulation("\033P$");
    endTestEmulation();
    moveCursor(10, 1);
    beginTestEmulation();
    EXPECT_EQ(feedTestEmulation("qx\033\\"), "");
    EXPECT_EQ(screenRowText(10).substr(0, 2), "qx");
}

TEST_F(EmulationTest, TheAlternateScreenGivesBackWhatWasThere) {
    moveCursor(3, 1);
    writeText("kept");
    const Text rowOne = screenRowText(1);
    feedTestEmulation("\033[?1049h\033[2J\033[1;1Hfull screen");
    EXPECT_EQ(screenRowText(1).substr(0, 11), "full screen");
    EXPECT_EQ(screenRowText(3).substr(0, 4), "    ");
    feedTestEmulation("\033[?1049l");
    EXPECT_EQ(screenRowText(3).substr(0, 4), "kept");
    EXPECT_EQ(screenRowText(1), rowOne);
}

TEST_F(EmulationTest, HostileSequencesKeepTheCursorInRange) {
    const char* inputs[] = {
        "\033[99999999999;99999999H", "\033[999999999L", "\033[999999999M", "\033[999999999@",
        "\033[999999999P", "\033[5;10r\033[?6h\033[99B", "\033]0;" "endless title without an end",
        "\033[?1049h\033[?1049h\033[?1049l\033[?1049l", "\033#8",
    };
    for (const char* input : inputs) {
        feedTestEmulation(input);
        EXPECT_GE(cursorRow(), 1) << input;
        EXPECT_LE(cursorRow(), 25) << input;
        EXPECT_GE(cursorColumn(), 1) << input;
        EXPECT_LE(cursorColumn(), 80) << input;
    }
}

// A parameter too big for the emulator's number means "as far as it goes",
// not what is left of it after an overflow (2^31 was read as 0, a move of 1).
TEST_F(EmulationTest, AHugeParameterMovesAsFarAsTheScreenGoes) {
    struct Case {
        const char* input;
        int row, column;
    } cases[] = {
        {"\033[5;1H\033[2147483648C", 5, 80},
        {"\033[5;1H\033[99999999999999999999C", 5, 80},
        {"\033[5;1H\033[000000000000000000003C", 5, 4},  // leading zeros count for nothing
        {"\033[5;1H\033[9999999999;2147483648H", 25, 80},
        {"\033[25;80H\033[4294967296A", 1, 80},
    };
    for (const Case& c : cases) {
        feedTestEmulation(c.input);
        EXPECT_EQ(cursorRow(), c.row) << c.input + 1;
        EXPECT_EQ(cursorColumn(), c.column) << c.input + 1;
    }
}

}  // namespace

namespace {

TEST_F(EmulationTest, AFloodInOneFeedIsTakenWhole) {
    // The emulator copies each input's text on its stack; a feed of megabytes
    // must be broken up before it gets there.
    feedTestEmulation(std::string(3000000, 'x') + "\r\nend");
    EXPECT_EQ(screenRowText(25).substr(0, 3), "end");
    EXPECT_EQ(screenRowText(24), Text(80, 'x'));
}

}  // namespace

// Plain text (printable ASCII, CR, LF) goes into the cells without the
// emulator. Whatever way it arrives in reads, and whatever follows it, the
// screen and cursor must be exactly those the emulator alone would give.
struct ConsoleState {
    std::string cells;
    int row, column;
    bool operator==(const ConsoleState&) const = default;
};

ConsoleState shownState() {
    ConsoleState state;
    for (int row = 1; row <= screenRows; ++row)
        for (int column = 1; column <= screenColumns; ++column) {
            state.cells += static_cast<char>(readScreenCharacter(row, column));
            state.cells += static_cast<char>(readScreenAttribute(row, column));
        }
    state.row = cursorRow();
    state.column = cursorColumn();
    return state;
}

// Where two states first differ, for a failure's message; empty if nowhere.
std::string firstDifference(const ConsoleState& one, const ConsoleState& other) {
    for (size_t i = 0; i < one.cells.size() && i < other.cells.size(); ++i)
        if (one.cells[i] != other.cells[i])
            return "row " + std::to_string(i / 2 / screenColumns + 1) + ", column " +
                   std::to_string(i / 2 % screenColumns + 1) + (i % 2 ? " (attribute) " : " (character) ") +
                   std::to_string(static_cast<unsigned char>(one.cells[i])) + " against " +
                   std::to_string(static_cast<unsigned char>(other.cells[i]));
    if (one.row != other.row || one.column != other.column)
        return "the cursor at " + std::to_string(one.row) + "," + std::to_string(one.column) + " against " +
               std::to_string(other.row) + "," + std::to_string(other.column);
    return "";
}

ConsoleState runOutput(bool shortcut, const std::string& output, const std::vector<size_t>& cuts) {
    openMemoryConsole();
    setColours(7, 1);
    moveCursor(10, 5);
    beginTestEmulation(shortcut);
    size_t at = 0;
    for (size_t cut : cuts) {
        feedTestEmulation(output.substr(at, cut - at));
        at = cut;
    }
    feedTestEmulation(output.substr(at));
    ConsoleState state = shownState();
    endTestEmulation();
    return state;
}

TEST(PlainTextTest, GivesWhatTheEmulatorGives) {
    const std::string endings[] = {
        "",           "X",         "\033[3b",    "\033[K",  "\033[31mY", "\r\n",
        "\tZ",        "\bW",       "\xC3\xA9",   "\033[6n", "\033[2J",   "\x0BV",
        "\xCC\x81",   "\r\xCC\x81",  "\n\xCC\x81", "\033[1;1H\033[3b",
    };
    unsigned seed = 12345;
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    for (int trial = 0; trial < 400; ++trial) {
        std::string output;
        size_t length = next(trial % 4 == 0 ? 4000 : 300);
        for (size_t i = 0; i < length; ++i) {
            unsigned pick = next(100);
            output += pick < 4 ? '\r' : pick < 8 ? '\n' : static_cast<char>(' ' + next(95));
        }
        // Lines of exactly 80 and 160 characters, where the pending wrap matters.
        if (trial % 5 == 1) output += std::string(80, 'a') + "\r\n" + std::string(160, 'b');
        if (trial % 5 == 2) output += std::string(80, 'c');
        output += endings[trial % std::size(endings)];
        std::vector<size_t> cuts;
        for (size_t at = next(200); at < output.size(); at += 1 + next(200)) cuts.push_back(at);
        ConsoleState emulated = runOutput(false, output, cuts);
        ConsoleState shortcut = runOutput(true, output, cuts);
        ASSERT_EQ(shortcut.row, emulated.row) << "trial " << trial;
        ASSERT_EQ(shortcut.column, emulated.column) << "trial " << trial;
        for (size_t i = 0; i < shortcut.cells.size(); ++i)
            ASSERT_EQ(shortcut.cells[i], emulated.cells[i])
                << "trial " << trial << ", row " << i / 160 + 1 << ", column " << i % 160 / 2 + 1
                << (i % 2 ? " (attribute)" : " (character)");
    }
}

// The plain text's last character followed by a line end, then the cursor
// back beside a character and a combining mark: the mark joins the
// character the emulator would have put in that cell itself, and only that.
TEST(PlainTextTest, AMarkAfterALineEndJoinsWhatTheEmulatorJoins) {
    struct MarkCase {
        const char* name;
        int startRow, startColumn;
        std::string output;
        int row, column, code;  // a cell the mark may change, and what it holds after
    };
    const std::string acute = "\xCC\x81";
    const MarkCase cases[] = {
        {"a line feed and a reverse index", 10, 5, "e\n\033M" + acute, 10, 5, 0x82},
        {"a carriage return and a move", 10, 5, "abe\r\033[8G" + acute, 10, 7, 0x82},
        {"a line end and a move up", 10, 5, "xe\r\n\033[A\033[7G" + acute, 10, 6, 0x82},
        {"the last column, a carriage return and a move back", 10, 1,
         std::string(79, 'x') + "e\r\033[80G" + acute, 10, 80, 0x82},
        // The same character elsewhere, in the top left cell: not joined.
        {"the same character above, beside the cursor", 1, 1, "e\r\ne\n\033[1;2H" + acute, 1, 1, 'e'},
        // The last character's row scrolled up: its cell holds the new line.
        {"a scroll, then beside where it was", 25, 1, "e\n\033[A" + acute, 24, 1, 'e'},
        {"a scroll, then beside its place", 25, 1, "e\n\033[25;2H" + acute, 25, 1, ' '},
    };
    for (const MarkCase& c : cases) {
        ConsoleState shown[2];
        for (bool shortcut : {false, true}) {
            openMemoryConsole();
            setColours(7, 1);
            moveCursor(c.startRow, c.startColumn);
            beginTestEmulation(shortcut);
            feedTestEmulation(c.output);
            EXPECT_EQ(readScreenCharacter(c.row, c.column), c.code)
                << c.name << (shortcut ? ", plain text" : ", emulator alone");
            shown[shortcut] = shownState();
            endTestEmulation();
        }
        EXPECT_EQ(firstDifference(shown[true], shown[false]), "") << c.name;
    }
}

// After a resize the emulator joins a mark to no character before it; the
// plain text's last one is no exception.
TEST(PlainTextTest, AMarkAfterAResizeJoinsNothing) {
    for (const char* before : {"e", "e\r\n\033[A\033[6G"}) {
        ConsoleState shown[2];
        for (bool shortcut : {false, true}) {
            openMemoryConsole();
            setColours(7, 1);
            moveCursor(10, 5);
            beginTestEmulation(shortcut);
            feedTestEmulation(before);
            resizeMemoryConsole(20, 60);
            feedTestEmulation("\xCC\x81");
            EXPECT_EQ(readScreenCharacter(5, 5), 'e') << before << (shortcut ? ", plain text" : "");
            shown[shortcut] = shownState();
            endTestEmulation();
        }
        EXPECT_EQ(firstDifference(shown[true], shown[false]), "") << before;
    }
    openMemoryConsole();  // the classic size back for the other tests
}
