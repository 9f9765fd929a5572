// Tests of the command history: adding up to and past 50 lines, and recalling
// both ways with wrap-around from the positions the editor can leave behind.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"

namespace {

// Checks the command history through its shared globals: CommandHistory holds the lines from slot
// 1 up, historyCount says how many slots are in use, and historyPosition says where the next
// recall starts. addToHistory stores a line and leaves the position one past the newest;
// recallPrevious and recallNext step from there, wrap at the ends and return the line they land
// on. The globals outlive a test, so the fixture resets them before each one.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        openMemoryConsole();
        // A recall that reads a slot beyond the count gives "stale" instead of an empty string, so
        // the comparison fails.
        for (Text& slot : CommandHistory) slot = "stale";
        historyCount = 0;
        historyPosition = 1;
    }
};

Text numbered(int n) { return Text("line " + std::to_string(n)); }

void addNumbered(int count) {
    for (int n = 1; n <= count; ++n) addToHistory(numbered(n));
}

// One recall case: the lines run, where the position is put before the
// recalls (0 = leave it where addToHistory put it), the recalls ('P' previous,
// 'N' next), what each returns and where the position ends.
struct RecallCase {
    const char* name;
    std::vector<Text> lines;
    int startPosition;
    const char* recalls;
    std::vector<Text> expected;
    int finalPosition;
};

// With three lines the position starts at 4: P steps to 3, 2 and 1 and then wraps to 3, while N
// from 4 goes to 1 first. On an empty history P leaves the position at 0 and N leaves it at 1,
// both returning an empty string.
const RecallCase recallCases[] = {
    {"empty previous", {}, 0, "P", {""}, 0},
    {"empty next", {}, 0, "N", {""}, 1},
    {"empty previous twice", {}, 0, "PP", {"", ""}, 0},
    {"empty previous then next", {}, 0, "PN", {"", ""}, 1},
    {"one line both ways", {"A"}, 0, "PPNN", {"A", "A", "A", "A"}, 1},
    {"three previous wraps to newest", {"A", "B", "C"}, 0, "PPPP", {"C", "B", "A", "C"}, 3},
    {"three next from one past newest", {"A", "B", "C"}, 0, "NN", {"A", "B"}, 2},
    {"three next wraps to oldest", {"A", "B", "C"}, 0, "NNNN", {"A", "B", "C", "A"}, 1},
    {"previous then next wraps", {"A", "B", "C"}, 0, "PN", {"C", "A"}, 1},
    {"back and forth", {"A", "B", "C"}, 0, "PPN", {"C", "B", "C"}, 3},
    {"repeat recalled twice", {"A", "B", "B"}, 0, "PPP", {"B", "B", "A"}, 1},
    {"empty line kept", {"A", "", "C"}, 0, "PPP", {"C", "", "A"}, 1},
    {"abandoned recall goes on", {"A", "B", "C"}, 2, "PP", {"A", "C"}, 3},
};

class RecallTest : public HistoryTest,
                   public ::testing::WithParamInterface<RecallCase> {};

TEST_P(RecallTest, ReturnsLinesAndLeavesPosition) {
    const RecallCase& c = GetParam();
    for (const Text& line : c.lines) addToHistory(line);
    EXPECT_EQ(historyCount, static_cast<int>(c.lines.size()));
    EXPECT_EQ(historyPosition, historyCount + 1);
    if (c.startPosition != 0) historyPosition = static_cast<std::int16_t>(c.startPosition);
    std::vector<Text> got;
    for (const char* r = c.recalls; *r; ++r) {
        got.push_back(*r == 'P' ? recallPrevious() : recallNext());
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(historyPosition, c.finalPosition);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecallTest, ::testing::ValuesIn(recallCases),
                         [](const ::testing::TestParamInfo<RecallCase>& info) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, so the spaces are replaced; the results must still
                             // differ from each other.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// The positions a one-line history can be left at: 1 after a recall, 2 after
// the addition (0 only ever happens while the history is empty).
TEST_F(HistoryTest, OneLineIsRecalledFromAnyPosition) {
    addToHistory("only");
    for (int position : {0, 1, 2}) {
        historyPosition = static_cast<std::int16_t>(position);
        EXPECT_EQ(recallPrevious(), "only") << "previous from " << position;
        EXPECT_EQ(historyPosition, 1);
        historyPosition = static_cast<std::int16_t>(position);
        EXPECT_EQ(recallNext(), "only") << "next from " << position;
        EXPECT_EQ(historyPosition, 1);
    }
}

TEST_F(HistoryTest, FiftyLinesFillItWithoutDropping) {
    addNumbered(50);
    EXPECT_EQ(historyCount, 50);
    EXPECT_EQ(historyPosition, 51);
    EXPECT_EQ(CommandHistory[1], numbered(1));
    EXPECT_EQ(CommandHistory[50], numbered(50));
    EXPECT_EQ(recallNext(), numbered(1));
}

TEST_F(HistoryTest, FiftyFirstLinePushesOutTheOldest) {
    addNumbered(51);
    EXPECT_EQ(historyCount, 50);
    EXPECT_EQ(historyPosition, 51);
    EXPECT_EQ(CommandHistory[1], numbered(2));
    EXPECT_EQ(CommandHistory[50], numbered(51));
    EXPECT_EQ(recallPrevious(), numbered(51));
    // The recall just above moved the position to 50, so it is put back past the newest before the
    // other direction is tried.
    historyPosition = 51;
    EXPECT_EQ(recallNext(), numbered(2));
    // A full round of recalls never meets the dropped line.
    historyPosition = 51;
    for (int n = 51; n >= 2; --n) EXPECT_EQ(recallPrevious(), numbered(n));
    EXPECT_EQ(recallPrevious(), numbered(51));
}

TEST_F(HistoryTest, LongRunKeepsTheLastFiftyInOrder) {
    addNumbered(137);
    ASSERT_EQ(historyCount, 50);
    for (int slot = 1; slot <= 50; ++slot) {
        EXPECT_EQ(CommandHistory[slot], numbered(87 + slot)) << "slot " << slot;
    }
}

TEST_F(HistoryTest, AddingAfterRecallsPutsPositionPastNewest) {
    addToHistory("A");
    addToHistory("B");
    addToHistory("C");
    recallPrevious();
    recallPrevious();
    // The two recalls left the position at 2. Adding must take it to 5, or the next recallPrevious
    // would give A rather than D.
    addToHistory("D");
    EXPECT_EQ(historyPosition, 5);
    EXPECT_EQ(recallPrevious(), "D");
    EXPECT_EQ(recallPrevious(), "C");
}

}  // namespace
