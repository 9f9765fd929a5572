// What the terminal gets when its size changes: every line that scrolled off
// reaches its scrollback once and in order (no whole-screen erase, which
// tmux keeps in its scrollback), nothing addresses a cell outside it at any
// size however fast it shrinks, and the too-small notice fits any width.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "console/console.h"
#include "console/model/renderer.h"
#include "console/model/screen.h"
#include "console/run/screen_size.h"
#include "console/system/system.h"
#include "console/system/memory/memory_console.h"
#include "tests/support/host_terminal.h"

namespace {

TEST(TooSmallNotice, TheLongestFormThatFitsOnOneRow) {
    openMemoryConsole(10, 40);
    struct Case {
        int columns;
        const char* notice;
    } cases[] = {
        {80, "zerak needs at least 40x10; the terminal is 80x8"},
        {39, "zerak needs 40x10; it is 39x8"},
        {29, "zerak needs 40x10"},
        {12, "40x10"},
        {6, "40x10"},
        {4, "40x"},
        {1, "4"},
    };
    for (const Case& c : cases) EXPECT_EQ(tooSmallNoticeFor(8, c.columns), c.notice) << c.columns;
}

// The cursor moves and scroll regions in what was sent, checked against the
// terminal's size.
std::string outsideTheTerminal(const std::string& bytes, int rows, int columns) {
    static const std::regex move("\033\\[(\\d+);(\\d+)H"), region("\033\\[(\\d+);(\\d+)r");
    for (std::sregex_iterator at(bytes.begin(), bytes.end(), move), end; at != end; ++at)
        if (std::stoi((*at)[1]) > rows || std::stoi((*at)[2]) > columns) return at->str().substr(1);
    for (std::sregex_iterator at(bytes.begin(), bytes.end(), region), end; at != end; ++at)
        if (std::stoi((*at)[2]) > rows) return at->str().substr(1);
    if (bytes.find("\033[2J") != std::string::npos) return "[2J";
    return "";
}

TEST(ResizedTerminal, NothingSentAddressesACellOutsideItAtAnySize) {
    openMemoryConsole(25, 80);
    moveCursor(24, 1);
    writeText("some text on the last row of the window, long enough to wrap at forty");
    takeTestOutput();
    // Rapid shrinking and growing through the smallest sizes, and a command's
    // output meanwhile.
    const int sizes[][2] = {{25, 80}, {9, 39}, {3, 5}, {1, 1}, {10, 40}, {2, 100}, {30, 20}, {10, 40},
                            {8, 30}, {12, 45}, {1, 200}, {25, 80}};
    for (int round = 0; round < 3; ++round) {
        for (const auto& size : sizes) {
            resizeMemoryConsole(size[0], size[1]);
            if (round == 1) {
                beginTestEmulation();
                feedTestEmulation("\033[2;8r\033[99;99Hflood\r\n\033[r\033[5;5r\n\n" + std::string(300, 'x'));
                endTestEmulation();
            }
            std::string sent = takeTestOutput();
            EXPECT_EQ(outsideTheTerminal(sent, size[0], size[1]), "") << size[0] << "x" << size[1];
        }
    }
}

std::string numberedLines(int first, int last) {
    std::string text;
    for (int number = first; number <= last; ++number) text += std::to_string(number) + "\r\n";
    return text;
}

// The host stands in for tmux: it keeps what scrolls off its top, and what
// a resize pushes off it; a whole-screen erase would have put each visible
// row into the scrollback a second time.
TEST(ResizedTerminal, EveryLineReachesTheScrollbackOnceInOrder) {
    openMemoryConsole(25, 80);
    openHostTerminal(25, 80);
    moveCursor(24, 1);
    feedHostTerminal(takeTestOutput());
    beginTestEmulation();
    feedTestEmulation(numberedLines(1, 60));
    endTestEmulation();
    feedHostTerminal(takeTestOutput());
    // A flood's frame not yet drawn when the terminal changes size.
    beginTestEmulation();
    feedTestEmulation(numberedLines(61, 200));
    resizeHostTerminal(25, 100);
    resizeMemoryConsole(25, 100);
    endTestEmulation();
    feedHostTerminal(takeTestOutput());
    EXPECT_EQ(hostDifference(), "");
    std::vector<std::string> numbers;
    for (const std::string& line : hostScrollback())
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) numbers.push_back(line);
    ASSERT_FALSE(numbers.empty());
    int expected = std::stoi(numbers.front());
    EXPECT_LE(expected, 2);
    for (const std::string& number : numbers) EXPECT_EQ(number, std::to_string(expected++));
    EXPECT_GE(expected, 176);  // the rest are on the screen
    closeHostTerminal();
}

// A terminal that leaves the question of where its cursor went unanswered
// is waited for once, at the first change of height, and not asked again.
TEST(ResizedTerminal, ATerminalThatDoesNotAnswerTheCursorQuestionIsAskedOnce) {
    openMemoryConsole(25, 80);
    askCursorAfterResizes();
    moveCursor(24, 1);
    takeTestOutput();
    long long startMs = monotonicMilliseconds();
    resizeMemoryConsole(20, 80);
    EXPECT_NE(takeTestOutput().find("\033[6n"), std::string::npos);
    EXPECT_GE(monotonicMilliseconds() - startMs, 1000);
    const int heights[] = {25, 15, 30, 25};
    for (int height : heights) {
        startMs = monotonicMilliseconds();
        resizeMemoryConsole(height, 80);
        moveCursor(height < 25 ? height - 1 : 24, 1);
        EXPECT_EQ(takeTestOutput().find("\033[6n"), std::string::npos) << height;
        EXPECT_LT(monotonicMilliseconds() - startMs, 1000) << height;
    }
}

}  // namespace
