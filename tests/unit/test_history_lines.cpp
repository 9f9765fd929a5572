// A history file's bytes as lines: the split (torn and broken lines, a tail
// read from the middle), the last lines taken as texts, and the bytes the
// file is cut back to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/history/history_lines.h"

namespace {

struct SplitCase {
    std::string bytes;
    bool fromMiddle;
    bool text;
    std::vector<std::string> lines;
    int badLine;
};

TEST(HistoryLinesTest, BytesSplitIntoCheckedLines) {
    const SplitCase cases[] = {
        {"dir\ncd ..\n", false, true, {"dir", "cd .."}, 0},
        {"dir\r\ncls\n", false, true, {"dir", "cls"}, 0},
        {"dir\ncd ..", false, true, {"dir"}, 0},             // torn: never finished
        {"ir\ncls\nver\n", true, true, {"cls", "ver"}, 0},  // the tail's first line is partial
        {"a\tb\n", false, true, {"a\tb"}, 0},
        {"ok\nbad\x01\n", false, false, {}, 2},
        {std::string("ok\nnul\0\n", 8), false, false, {}, 2},
        {"caf\xc3\n", false, false, {}, 1},                 // broken UTF-8
        {"", false, true, {}, 0},
    };
    for (const SplitCase& c : cases) {
        std::vector<std::string> lines;
        int badLine = -1;
        EXPECT_EQ(splitHistoryLines(c.bytes, c.fromMiddle, lines, badLine), c.text) << c.bytes;
        if (c.text) {
            EXPECT_EQ(lines, c.lines) << c.bytes;
        }
        EXPECT_EQ(badLine, c.badLine) << c.bytes;
    }
}

TEST(HistoryLinesTest, TheLastLinesAreTakenAndKept) {
    const std::vector<std::string> lines = {"one", "two", "three"};
    Text texts[3];
    ASSERT_EQ(lastHistoryTexts(lines, texts, 2), 2);
    EXPECT_EQ(texts[0], Text("two"));
    EXPECT_EQ(texts[1], Text("three"));
    EXPECT_EQ(lastHistoryTexts(lines, texts, 3), 3);
    EXPECT_EQ(keptHistoryBytes(lines, 2), "two\nthree\n");
    EXPECT_EQ(keptHistoryBytes(lines, 5), "one\ntwo\nthree\n");
    EXPECT_EQ(keptHistoryBytes({}, 5), "");
}

}  // namespace
