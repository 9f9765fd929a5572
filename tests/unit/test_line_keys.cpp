// Tests of the command field's own keys (in insert mode) over the in-memory console: moves and
// deletions by word and to the ends, undo, and that the DEL question's
// one-cell field still ignores them all.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"
#include "tests/unit/key_script.h"

namespace {

struct KeyCase {
    const char* name;
    Text script;
    Text expected;
    int column;  // of the cursor on row 25 at return (the field starts at 5)
    int beeps;
};

const KeyCase keyCases[] = {
    // To the ends.
    {"Ctrl-A goes to the start", "abc{C-A}X{Enter}", "Xabc", 6, 0},
    {"Ctrl-E goes past the end", "abc{Home}{C-E}X{Enter}", "abcX", 9, 0},
    // A word left and right: words are letters and digits.
    {"Ctrl-Left to the word's start", "cd foo/bar{C-Left}X{Enter}", "cd foo/Xbar", 13, 0},
    {"Ctrl-Left twice", "cd foo/bar{C-Left}{C-Left}X{Enter}", "cd Xfoo/bar", 9, 0},
    {"Alt-B is Ctrl-Left", "cd foo bar{A-B}{A-B}X{Enter}", "cd Xfoo bar", 9, 0},
    {"Ctrl-Left at the start stays", "ab{Home}{C-Left}X{Enter}", "Xab", 6, 0},
    {"Ctrl-Right to the word's end", "one two{Home}{C-Right}X{Enter}", "oneX two", 9, 0},
    {"Alt-F twice reaches the end", "one two{Home}{A-F}{A-F}X{Enter}", "one twoX", 13, 0},
    // Deleting words and the ends.
    {"Ctrl-W deletes back to a space", "ls /usr/lib{C-W}X{Enter}", "ls X", 9, 0},
    {"Ctrl-W skips spaces first", "ls foo  {C-W}{Enter}", "ls ", 8, 0},
    {"Ctrl-W at the start beeps", "{C-W}{Enter}", "", 5, 1},
    {"Alt-Backspace deletes a word", "ls /usr/lib{A-BS}{Enter}", "ls /usr/", 13, 0},
    {"Alt-D deletes the word after", "one two three{C-A}{A-F}{A-D}{Enter}", "one three", 8, 0},
    {"Alt-D at the end beeps", "ab{A-D}{Enter}", "ab", 7, 1},
    {"Ctrl-U deletes to the start", "abc def{Left}{Left}{C-U}{Enter}", "ef", 5, 0},
    {"Ctrl-K deletes to the end", "abc def{Left}{Left}{C-K}{Enter}", "abc d", 10, 0},
    {"Ctrl-K at the end beeps", "abc{C-K}{Enter}", "abc", 8, 1},
    // Undo: a run of typing is one step, each other change one more.
    {"undo typing", "hello{C-Z}{Enter}", "", 5, 0},
    {"undo with Ctrl-_", "hello{C-_}{Enter}", "", 5, 0},
    {"undo a deletion", "abc def{C-W}{C-Z}{Enter}", "abc def", 12, 0},
    {"undo step by step", "abc{BS}{BS}{C-Z}{C-Z}{Enter}", "abc", 8, 0},
    {"a move ends the run", "ab{Left}c{C-Z}{Enter}", "ab", 6, 0},
    {"undo Esc", "abc{Esc}{C-Z}{Enter}", "abc", 8, 0},
    {"undo down to empty, then beeps", "ab{BS}{C-Z}{C-Z}{C-Z}{Enter}", "", 5, 1},
    {"undo a recall", "x{Up}{C-Z}{Enter}", "x", 6, 0},
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class LineKeyTest : public ::testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override {
        openMemoryConsole();
        insertMode = 1;
        liveClock = 0;
        for (Text& slot : CommandHistory) slot.clear();
        historyCount = 0;
        historyPosition = 1;
        addToHistory("dir");
    }
};

TEST_P(LineKeyTest, CommandField) {
    const KeyCase& c = GetParam();
    moveCursor(25, 1);
    writeText("\xcd\xcd> ");
    for (const Text& key : keysOf(c.script)) queueTestKey(key);
    setTestIdleHook(scriptRanOut);
    const int beepsBefore = testBeepCount();
    EXPECT_EQ(editLine("", commandLineField, 0), c.expected);
    EXPECT_EQ(cursorColumn(), c.column);
    EXPECT_EQ(testBeepCount() - beepsBefore, c.beeps);
    EXPECT_EQ(screenRowText(25), "\xcd\xcd> " + c.expected + spaces(76 - textLength(c.expected)));
}

INSTANTIATE_TEST_SUITE_P(Keys, LineKeyTest, ::testing::ValuesIn(keyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// The DEL question's answer field keeps the basic keys alone: every new key
// is ignored there, the field redrawn as it was.
TEST(AnswerField, IgnoresTheCommandFieldsKeys) {
    openMemoryConsole();
    insertMode = 0;
    liveClock = 0;
    moveCursor(25, 1);
    writeText("Are you sure? (Y/N) ");
    for (const Text& key : keysOf("{C-A}{C-E}{C-W}{C-U}{C-K}{C-Z}{C-_}{C-Left}{C-Right}{A-B}{A-F}{A-D}{A-BS}{Enter}"))
        queueTestKey(key);
    setTestIdleHook(scriptRanOut);
    const int beepsBefore = testBeepCount();
    EXPECT_EQ(editLine("N", 1, 1), "N");
    EXPECT_EQ(testBeepCount(), beepsBefore);
    EXPECT_EQ(cursorColumn(), 21);
}

}  // namespace
