// Tests of running a command line: the history record, the commands made from
// the first bracket group in order, and each echo standing on the screen
// above the command's output when the command runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"
#include "execution/execution.h"

namespace {

// What the screen and the history looked like when one command ran.
struct RunRecord {
    Text command;
    int row;
    int column;
    Text rowAbove;     // row 23: the echo
    Text rowAboveEcho; // row 22: the blank row left before the echo
    int historyCount;
    Text newestHistory;
};

std::vector<RunRecord> runs;

void recordRun(const Text& commandLine) {
    runs.push_back({commandLine, cursorRow(), cursorColumn(), screenRowText(23), screenRowText(22),
                    historyCount, historyCount > 0 ? CommandHistory[historyCount] : Text("-")});
}

Text asRow(const Text& text) { return text + Text(screenColumns - text.size(), ' '); }

const Text blankRow = asRow("");

class BracketsTest : public ::testing::Test {
protected:
    void SetUp() override {
        openMemoryConsole();
        setTestCommandRunner(recordRun);
        runs.clear();
        historyCount = 0;
        historyPosition = 1;
    }
};

struct ExpansionCase {
    Text line;
    std::vector<Text> commands;
};

const ExpansionCase expansionCases[] = {
    {"copy [*.wk1,*.bak,*.prm] a:", {"copy *.wk1 a:", "copy *.bak a:", "copy *.prm a:"}},
    {"dir /w", {"dir /w"}},
    {"echo a], b", {"echo a], b"}},
    {"dir [abc", {}},
    {"echo ] [a,b]", {}},
    {"dir [,/w]", {"dir ", "dir /w"}},
    {"dir []", {"dir "}},
    {"[,]", {"", ""}},
    {"[a]", {"a"}},
    {"x [a,,b]", {"x a", "x ", "x b"}},
    {"copy [a, b] x", {"copy a x", "copy  b x"}},
    {"a,b [c,d]", {"a,b c", "a,b d"}},
    {"[a,b] c,d", {"a c,d", "b c,d"}},
    {"x [a[b,c] y", {"x a[b y", "x c y"}},
    {"copy [a,b]x", {"copy ax", "copy bx"}},
    {"copy [a,b] [c,d]", {"copy a [c,d]", "copy b [c,d]"}},
    {"type [\x84\x94,b] \x81", {"type \x84\x94 \x81", "type b \x81"}},
    {"", {""}},
    // Quotes and backslashes protect brackets and commas, and reach the
    // interpreter as typed.
    {"grep -c '[0-9]' f", {"grep -c '[0-9]' f"}},
    {"find . -name '*.[ch]'", {"find . -name '*.[ch]'"}},
    {"echo \"a[1\"", {"echo \"a[1\""}},
    {"echo \\[x,y]", {"echo \\[x,y]"}},
    {"echo \"[\" [a,b]", {"echo \"[\" a", "echo \"[\" b"}},
    {"echo ']' [a,b]", {"echo ']' a", "echo ']' b"}},
    {"echo [a,'b,c',\"d]\"] x", {"echo a x", "echo 'b,c' x", "echo \"d]\" x"}},
    {"echo [a\\,b,c]", {"echo a\\,b", "echo c"}},
    {"echo \"it's\" [a,b]", {"echo \"it's\" a", "echo \"it's\" b"}},
    {"echo 'say \"hi' [a,b]", {"echo 'say \"hi' a", "echo 'say \"hi' b"}},
    {"echo \"a\\\"[\" [x]", {"echo \"a\\\"[\" x"}},
    {"echo 'a\\' [x,y]", {"echo 'a\\' x", "echo 'a\\' y"}},
    {"echo it's [a,b]", {"echo it's [a,b]"}},
    {"echo \\\\[a,b]", {"echo \\\\a", "echo \\\\b"}},
};

class ExpansionTest : public BracketsTest,
                      public ::testing::WithParamInterface<ExpansionCase> {};

TEST_P(ExpansionTest, RunsExactlyTheseCommandsEachEchoedAboveItsOutput) {
    const ExpansionCase& c = GetParam();
    runCommandLine(c.line);

    std::vector<Text> commands;
    for (const RunRecord& run : runs) commands.push_back(run.command);
    EXPECT_EQ(commands, c.commands);

    for (const RunRecord& run : runs) {
        SCOPED_TRACE("command «" + run.command + "»");
        EXPECT_EQ(run.row, 24);
        EXPECT_EQ(run.column, 1);
        EXPECT_EQ(run.rowAbove, asRow(run.command));
        EXPECT_EQ(run.rowAboveEcho, blankRow);
        // Recorded once, as passed, before the first command ran.
        EXPECT_EQ(run.historyCount, 1);
        EXPECT_EQ(run.newestHistory, c.line);
    }
    EXPECT_EQ(historyCount, 1);
    EXPECT_EQ(CommandHistory[1], c.line);
    EXPECT_EQ(historyPosition, 2);
    EXPECT_EQ(cursorRow(), 24);
    EXPECT_EQ(cursorColumn(), 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, ExpansionTest, ::testing::ValuesIn(expansionCases));

// Puts a line on row 24 (as the entry log stands there) and one on row 25.
void drawLogAndPrompt() {
    moveCursor(25, 1);
    writeText("prompt");
    moveCursor(24, 1);
    writeText("log");
}

TEST_F(BracketsTest, ThreeCommandsLeaveTheirEchoesOnAlternateRows) {
    drawLogAndPrompt();
    runCommandLine("copy [*.wk1,*.bak,*.prm] a:");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(screenRowText(17), asRow("log"));
    EXPECT_EQ(screenRowText(18), blankRow);
    EXPECT_EQ(screenRowText(19), asRow("copy *.wk1 a:"));
    EXPECT_EQ(screenRowText(20), blankRow);
    EXPECT_EQ(screenRowText(21), asRow("copy *.bak a:"));
    EXPECT_EQ(screenRowText(22), blankRow);
    EXPECT_EQ(screenRowText(23), asRow("copy *.prm a:"));
    EXPECT_EQ(screenRowText(24), blankRow);
    EXPECT_EQ(screenRowText(25), asRow("prompt"));
    EXPECT_EQ(cursorRow(), 24);
    EXPECT_EQ(cursorColumn(), 1);
}

TEST_F(BracketsTest, LineWithoutCommandsShowsNothingButIsRecorded) {
    drawLogAndPrompt();
    runCommandLine("dir [abc");
    EXPECT_TRUE(runs.empty());
    // Only the one line end before the expansion: the log moves up one row.
    EXPECT_EQ(screenRowText(22), blankRow);
    EXPECT_EQ(screenRowText(23), asRow("log"));
    EXPECT_EQ(screenRowText(24), blankRow);
    EXPECT_EQ(screenRowText(25), asRow("prompt"));
    EXPECT_EQ(historyCount, 1);
    EXPECT_EQ(CommandHistory[1], "dir [abc");
}

TEST_F(BracketsTest, EveryLineIsRecordedRepeatsIncluded) {
    runCommandLine("dir [a,b]");
    runCommandLine("dir [a,b]");
    runCommandLine("");
    EXPECT_EQ(runs.size(), 5u);
    ASSERT_EQ(historyCount, 3);
    EXPECT_EQ(CommandHistory[1], "dir [a,b]");
    EXPECT_EQ(CommandHistory[2], "dir [a,b]");
    EXPECT_EQ(CommandHistory[3], "");
}

}  // namespace
