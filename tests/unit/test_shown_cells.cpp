// What the terminal shows is the console's cells: command output goes into
// the emulation, each frame into a stand-in for the host terminal, and the
// two are compared cell for cell (glyph, colours, blink) after every frame.
// Also what the emulation makes of the sequences that terminals take their
// own way: scroll regions of one line, concealed text, DECRC and the
// character sets, mode 47, the reverse screen, REP and protected cells.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/model/renderer.h"
#include "console/model/screen.h"
#include "console/system/memory/memory_console.h"
#include "tests/support/host_terminal.h"

namespace {

class ShownCellsTest : public ::testing::Test {
protected:
    void SetUp() override {
        openMemoryConsole();
        openHostTerminal(25, 80);
        setColours(7, 0);
        moveCursor(1, 1);
        frame();
        beginTestEmulation();
    }
    void TearDown() override {
        endTestEmulation();
        closeHostTerminal();
    }
    // Feeds the output in one read, then a frame to the host terminal.
    void emulate(const std::string& output) {
        feedTestEmulation(output);
        frame();
    }
    void frame() {
        feedHostTerminal(takeTestOutput());
        EXPECT_EQ(hostDifference(), "");
    }
    // Row 1-25 as one byte per CP437 code, the blanks at its end cut.
    static std::string row(int number) {
        std::string text;
        for (int column = 1; column <= screenColumns; ++column)
            text += static_cast<char>(readScreenCharacter(number, column));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
};

std::string lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
}

TEST_F(ShownCellsTest, AScrollRegionOfFewerThanTwoLinesIsIgnored) {
    struct Case {
        const char* name;
        std::string output;
        const char* rows[8];  // rows 1-7 of the console afterwards
    } cases[] = {
        {"0;1", "\033[0;1r\033[H" + lines(6) + "end\033[r",
         {"line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "end"}},
        {"5;5", "\033[5;5r\033[H" + lines(6) + "end\033[r",
         {"line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "end"}},
        // A bottom past the screen stops at its last row; a top past it is ignored.
        {"25;30", "\033[3;3H\033[25;30rhere", {"", "", "  here"}},
        {"30;40", "\033[3;3H\033[30;40rhere", {"", "", "  here"}},
        // A real region still works: its lines scroll within rows 2-3.
        {"2;3", "\033[2;3r\033[2;1H" + lines(4) + "\033[r", {"", "line 4", ""}},
        // A zero bottom is the last row, as xterm reads it.
        {"24;0", "\033[24;0r\033[24;1Hx\r\ny\033[r", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulate("\033[r\033[2J\033[H" + c.output);
        for (int number = 1; number <= 7 && c.rows[number - 1]; ++number) EXPECT_EQ(row(number), c.rows[number - 1]);
    }
    EXPECT_EQ(row(24), "x");
    EXPECT_EQ(row(25), "y");
}

TEST_F(ShownCellsTest, ConcealedTextIsDrawnInItsBackgroundColour) {
    emulate("\033[44mA\033[8mSECRET\033[0;44mB\033[8;31mC\033[28mD\033[8m\033[38;5;8mE\033[0mF");
    EXPECT_EQ(row(1), "ASECRETBCDEF");
    EXPECT_EQ(readScreenAttribute(1, 1), 0x17);
    for (int column = 2; column <= 7; ++column) EXPECT_EQ(readScreenAttribute(1, column), 0x11) << column;
    EXPECT_EQ(readScreenAttribute(1, 8), 0x17);    // reset
    EXPECT_EQ(readScreenAttribute(1, 9), 0x11);    // concealed red on blue
    EXPECT_EQ(readScreenAttribute(1, 10), 0x14);   // 28 reveals it
    EXPECT_EQ(readScreenAttribute(1, 11), 0x11);   // a colour's 8 is no attribute
    EXPECT_EQ(readScreenAttribute(1, 12), 0x07);
}

TEST_F(ShownCellsTest, RestoringTheCursorRestoresTheCharacterSets) {
    struct Case {
        const char* output;
        const char* row;
    } cases[] = {
        // The cursor goes back too, so the last character overwrites the one before.
        {"\033(0q\0337\033(Bq\0338q\033(B", "\xC4\xC4"},
        {"q\0337\033(0q\0338q", "qq"},
        {"\033)0\016q\0337\017q\0338q\017", "\xC4\xC4"},  // the shift is saved too
        {"\033(0q\033[?1048h\033(Bq\033[?1048lq\033(B", "\xC4\xC4"},
        {"\033(0\0338q\033(B", "q"},                     // the defaults saved at the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        emulate(std::string("\033[2J\033[H\0337") + c.output + "\033(B\017");
        EXPECT_EQ(row(1), c.row);
    }
}

TEST_F(ShownCellsTest, Mode47IsTheAlternateScreen) {
    for (const char* mode : {"47", "1047"}) {
        SCOPED_TRACE(mode);
        emulate("\033[2J\033[Hnormal\r\n");
        emulate(std::string("\033[?") + mode + "h\033[2JALT");
        EXPECT_EQ(row(1), "");
        EXPECT_EQ(row(2), "ALT");
        emulate(std::string("\033[?") + mode + "l");
        EXPECT_EQ(row(1), "normal");
        EXPECT_EQ(row(2), "");
    }
}

TEST_F(ShownCellsTest, TheReverseScreenSwapsEveryCellsColours) {
    emulate("\033[31;42mX\033[0mY");
    emulate("\033[?5h");
    EXPECT_TRUE(screen.reverseVideo);
    EXPECT_EQ(readScreenAttribute(1, 1), 0x24);  // the cells keep their colours; the terminal shows them swapped
    emulate("Z\033[2K");
    emulate("\033[?5l");
    EXPECT_FALSE(screen.reverseVideo);
    emulate("\033[?5h");
    endTestEmulation();
    EXPECT_FALSE(screen.reverseVideo);  // the command's mode ends with it
    frame();
    beginTestEmulation();
}

TEST_F(ShownCellsTest, ARepeatRepeatsOnlyTheCharacterJustPrinted) {
    struct Case {
        const char* output;
        const char* row;
    } cases[] = {
        {"+\033[1b\033[10b", "++"},
        {"+\033[3b", "++++"},
        {"a\033[31m\033[3b", "a"},
        {"a\r\033[3b", "a"},
        {"a\033[C\033[2b", "a"},
        {"\303\251\033[2b", "\202\202\202"},
        {"a\0337\0338\033[2b", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        emulate(std::string("\033[2J\033[H") + c.output);
        EXPECT_EQ(row(1), c.row);
    }
}

TEST_F(ShownCellsTest, SelectiveErasesKeepProtectedCells) {
    struct Case {
        const char* erase;
        const char* row;
    } cases[] = {
        {"\033[1;1H\033[?2K", "  PROT"},
        {"\033[1;3H\033[?K", "ccPROT"},
        {"\033[1;5H\033[?1K", "  PROTcc"},
        {"\033[?2J", "  PROT"},
        {"\033[1;1H\033[2K", ""},  // a plain erase takes them too
        {"\033[1;8H\033[?1J", "  PROT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.erase);
        emulate(std::string("\033[2J\033[Hcc\033[1\"qPROT\033[0\"qcc\r\n") + c.erase);
        EXPECT_EQ(row(1), c.row);
    }
}

// The renderer against the host terminal, in frames of any size, over
// scrolls, regions and colours.
TEST_F(ShownCellsTest, TheTerminalShowsTheCellsAfterEveryFrame) {
    const std::string outputs[] = {
        "\033[44m\033[2J\033[41mred\033[K\033[m\033[3;1H" + std::string(100, 'x') + "\033[1K",
        "\033[2;8r\033[8;1H" + lines(30) + "\033[r",
        "\033[25;1H" + lines(60),
        "\033[5;20r\033[20;1H" + lines(3) + "\033M\033M\033[3S\033[2T\033[r",
        "\033[?1049h\033[2Jfull\033[?1049l",
        "\033[1;5;33;44mblink\033[0m",
    };
    for (const std::string& output : outputs) {
        for (std::size_t at = 0; at < output.size(); at += 7) {
            feedTestEmulation(output.substr(at, 7));
            frame();
        }
    }
}

}  // namespace
