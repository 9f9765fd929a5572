// The console's size policy over the in-memory console: the console's size
// on a terminal of each size (the bounds, a terminal beyond the largest used
// top-left, the pin), the too-small rule, and a resize while a command runs
// reaching the cells, the emulation and the run's next frame.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
