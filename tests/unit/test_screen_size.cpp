// The console's size policy over the in-memory console: the console's size
// on a terminal of each size (the bounds, a terminal beyond the largest used
// top-left, the pin), the too-small rule, and a resize while a command runs
// reaching the cells, the emulation and the run's next frame, and the pace at
// which a burst of resizes reaches the command's terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/run/screen_size.h"
#include "console/system/memory/memory_console.h"

namespace {

class ScreenSizeTest : public ::testing::Test {
protected:
    void SetUp() override { openMemoryConsole(); }
    void TearDown() override {
        pinScreenSize(0, 0);
        openMemoryConsole();  // the classic size back for the other tests
    }
};

struct SizeCase {
    int pinnedRows, pinnedColumns;
    int terminalRows, terminalColumns;
    int rows, columns;  // the console's
    bool tooSmall;
};

const SizeCase sizeCases[] = {
    {0, 0, 25, 80, 25, 80, false},
    {0, 0, 60, 200, 60, 200, false},
    {0, 0, 30, 600, 30, 512, false},     // wider than the largest: used top-left
    {0, 0, 300, 100, 256, 100, false},   // taller than the largest
    {0, 0, 10, 40, 10, 40, false},       // the smallest
    {0, 0, 9, 80, 10, 80, true},         // too small: the notice
    {0, 0, 25, 39, 25, 40, true},
    {25, 80, 60, 200, 25, 80, false},    // the pin on a larger terminal
    {25, 80, 25, 80, 25, 80, false},
    {25, 80, 24, 80, 25, 80, true},      // smaller than the pin
};

TEST_F(ScreenSizeTest, TheConsoleSizeOnEachTerminal) {
    for (const SizeCase& c : sizeCases) {
        pinScreenSize(c.pinnedRows, c.pinnedColumns);
        int rows = 0, columns = 0;
        consoleSizeFor(c.terminalRows, c.terminalColumns, rows, columns);
        std::string name = std::to_string(c.terminalRows) + "x" + std::to_string(c.terminalColumns) + " pinned " +
                           std::to_string(c.pinnedRows);
        EXPECT_EQ(rows, c.rows) << name;
        EXPECT_EQ(columns, c.columns) << name;
        resizeMemoryConsole(c.terminalRows, c.terminalColumns);
        EXPECT_EQ(screenRows, c.rows) << name;
        EXPECT_EQ(screenColumns, c.columns) << name;
        EXPECT_EQ(terminalTooSmall(c.terminalRows, c.terminalColumns), c.tooSmall) << name;
        takeTestOutput();  // the frame for the size is drawn within the bounds
    }
}

TEST_F(ScreenSizeTest, AResizeWhileACommandRunsReachesTheCellsAndTheEmulation) {
    moveCursor(24, 1);
    int resizesBefore = terminalResizes();
    TestCommandStep resize{TestCommandStep::Resize, ""};
    resize.rows = 30;
    resize.columns = 100;
    setTestCommand({{TestCommandStep::Output, "before\r\n"}, {TestCommandStep::Sleep, "", 20}, resize,
                    {TestCommandStep::Output, "after"}, {TestCommandStep::Sleep, "", 50}});
    runCommand("draw");
    EXPECT_EQ(terminalResizes(), resizesBefore + 1);
    EXPECT_EQ(screenRows, 30);
    EXPECT_EQ(screenColumns, 100);
    // The rows stay aligned at the bottom; the command's output goes on below.
    EXPECT_EQ(screenRowText(29).substr(0, 6), "before");
    EXPECT_EQ(screenRowText(30).substr(0, 5), "after");
    EXPECT_EQ(screenRowText(30).size(), 100u);
    EXPECT_NE(takeTestOutput().find("after"), std::string::npos);
}

TestCommandStep resizeTo(int rows, int columns) {
    TestCommandStep step{TestCommandStep::Resize, ""};
    step.rows = rows;
    step.columns = columns;
    return step;
}

TestCommandStep sleepFor(long long milliseconds) { return {TestCommandStep::Sleep, "", milliseconds}; }

// The first resize of a burst reaches the command at once, the ones that
// follow it within a frame are gathered, and the size the burst ends at
// reaches it once the burst has rested a frame.
TEST_F(ScreenSizeTest, ABurstOfResizesReachesTheCommandAtItsFirstAndItsLast) {
    setTestCommand({{TestCommandStep::Output, "top\r\n"}, resizeTo(30, 100), sleepFor(5), resizeTo(25, 80),
                    sleepFor(5), resizeTo(40, 120), sleepFor(5), resizeTo(35, 90), sleepFor(100)});
    runCommand("top");
    std::vector<TestCommandSize> sizes = testCommandTerminalSizes();
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].rows, 30);
    EXPECT_EQ(sizes[0].columns, 100);
    EXPECT_EQ(sizes[1].rows, 35);
    EXPECT_EQ(sizes[1].columns, 90);
    // A frame after the last resize, which came 15 ms after the first.
    long long after = sizes[1].timeMs - sizes[0].timeMs - 15;
    EXPECT_GE(after, 16);
    EXPECT_LE(after, 19);
    EXPECT_EQ(screenRows, 35);
    EXPECT_EQ(screenColumns, 90);
}

// Resizes a frame or more apart are each the first of their burst.
TEST_F(ScreenSizeTest, ResizesAFrameApartEachReachTheCommandAtOnce) {
    setTestCommand({resizeTo(30, 100), sleepFor(40), resizeTo(25, 80), sleepFor(40), resizeTo(40, 120),
                    sleepFor(40)});
    runCommand("top");
    std::vector<TestCommandSize> sizes = testCommandTerminalSizes();
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[1].timeMs - sizes[0].timeMs, 40);
    EXPECT_EQ(sizes[2].timeMs - sizes[1].timeMs, 40);
    EXPECT_EQ(sizes[2].rows, 40);
}

// A burst that ends at the size it began with leaves the command alone.
TEST_F(ScreenSizeTest, ABurstBackToTheSizeItLeftTellsTheCommandNothingMore) {
    setTestCommand({resizeTo(30, 100), sleepFor(5), resizeTo(25, 80), sleepFor(5), resizeTo(30, 100),
                    sleepFor(5), resizeTo(60, 200), sleepFor(5), resizeTo(30, 100), sleepFor(100)});
    runCommand("top");
    std::vector<TestCommandSize> sizes = testCommandTerminalSizes();
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].rows, 30);
    EXPECT_EQ(screenRows, 30);
    EXPECT_EQ(screenColumns, 100);
}

// A burst that goes on (a window dragged for long) still reaches the command
// now and then, and a size held when the command ends is the next one's.
TEST_F(ScreenSizeTest, ALongBurstReachesTheCommandNowAndThenAndItsLastSizeAtTheEnd) {
    std::vector<TestCommandStep> steps;
    for (int i = 0; i < 60; ++i) {
        steps.push_back(resizeTo(i % 2 ? 25 : 30, i % 2 ? 80 : 100 + i));
        steps.push_back(sleepFor(5));
    }
    steps.pop_back();  // the command ends right after the last resize
    setTestCommand(steps);
    runCommand("top");
    std::vector<TestCommandSize> sizes = testCommandTerminalSizes();
    ASSERT_GE(sizes.size(), 3u);
    EXPECT_LE(sizes.size(), 6u);  // some 300 ms of resizes
    for (std::size_t i = 1; i + 1 < sizes.size(); ++i) EXPECT_LE(sizes[i].timeMs - sizes[i - 1].timeMs, 120);
    EXPECT_EQ(sizes.back().rows, 25);
    EXPECT_EQ(sizes.back().columns, 80);
    EXPECT_EQ(screenRows, 25);
}

}  // namespace
