// Tests of the history search over the in-memory console: F8, PgUp, PgDn and
// Ctrl-R over a kept history, F7's list leaving the screen as it was, and the
// history file loaded, appended and refused.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"
#include "tests/unit/key_script.h"

namespace {

// Drives the command field's editor with scripted keys and checks the line it returns, the cursor,
// the beeps and the screen left behind. Keys are queued before editLine starts, or fed one at a
// time by the idle hook, which runs when the editor waits for a key and so can also copy the
// screen between keys. This helper gives a test its known start: it drops what earlier tests left
// in the slots and the kept lines, and only then fills both through addToHistory. The last tests
// load a history through startHistoryFile and compare the in-memory file's bytes.
void useHistory(const std::vector<Text>& lines) {
    for (Text& slot : CommandHistory) slot.clear();
    historyCount = 0;
    historyPosition = 1;
    forgetKeptLines();
    for (const Text& line : lines) addToHistory(line);
}

// Four cells wide, two of them double-line characters of code page 437, so the field starts at
// column 5 and has 76 of the row's 80 columns.
const Text prompt = "\xcd\xcd> ";

Text typeInCommandField(const Text& script) {
    moveCursor(25, 1);
    writeText(prompt);
    for (const Text& key : keysOf(script)) queueTestKey(key);
    // The hook runs if the editor still waits after the queued keys, so a script has to end with
    // the Enter that makes editLine return.
    setTestIdleHook(scriptRanOut);
    return editLine("", commandLineField, 0);
}

struct SearchCase {
    const char* name;
    Text script;
    Text expected;
    // Counted from 1 with the field starting at 5: a cursor kept after "cd" gives 7, one at the
    // end of "cd /usr/src" gives 16.
    int column;
    int beeps;
};

// The history, oldest first.
const std::vector<Text> lines = {"ls -l", "cd /tmp", "make test", "cd /usr/src", "ls", "make"};

// F8 looks for lines that start with the text before the cursor, Ctrl-R for lines that hold the
// typed text anywhere. In the mid-line case five characters put the cursor at 10 and three Lefts
// bring it to 7, so only "ls" is searched for and the rest of the field is replaced.
const SearchCase searchCases[] = {
    {"F8 with nothing typed gives the newest", "{F8}{Enter}", "make", 5, 0},
    {"F8 by the text before the cursor", "cd{F8}{Enter}", "cd /usr/src", 7, 0},
    {"F8 again goes older", "cd{F8}{F8}{Enter}", "cd /tmp", 7, 0},
    {"F8 past the oldest beeps", "cd{F8}{F8}{F8}{Enter}", "cd /tmp", 7, 1},
    {"F8 skips the line shown", "make{F8}{Enter}", "make test", 9, 0},
    {"F8 with no match beeps", "xyz{F8}{Enter}", "xyz", 8, 1},
    {"F8 keeps the cursor mid-line", "ls -x{Left}{Left}{Left}{F8}{Enter}", "ls", 7, 0},
    {"PgUp gives the oldest", "{PgUp}{Enter}", "ls -l", 10, 0},
    {"PgDn gives the newest", "{PgUp}{PgDn}{Enter}", "make", 9, 0},
    // Enter takes the line found into the field; the next Enter runs it.
    {"Ctrl-R finds the newest holding the text", "{C-R}cd{Enter}{Enter}", "cd /usr/src", 16, 0},
    {"Ctrl-R again goes older", "{C-R}cd{C-R}{Enter}{Enter}", "cd /tmp", 12, 0},
    {"Ctrl-R past the oldest beeps", "{C-R}cd{C-R}{C-R}{Enter}{Enter}", "cd /tmp", 12, 1},
    {"Ctrl-R narrows as it is typed", "{C-R}make {Enter}{Enter}", "make test", 14, 0},
    {"Ctrl-R refuses a character with no match", "{C-R}mq{Enter}{Enter}", "make", 9, 1},
    {"Ctrl-R Backspace widens again", "{C-R}make {BS}{Enter}{Enter}", "make", 9, 0},
    {"Esc gives the field back", "abc{C-R}cd{Esc}{Enter}", "abc", 8, 0},
    {"an editing key takes the line and acts", "{C-R}tmp{Home}X{Enter}", "Xcd /tmp", 6, 0},
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class SearchTest : public ::testing::TestWithParam<SearchCase> {
protected:
    void SetUp() override {
        openMemoryConsole();
        // The last case needs insert mode: X typed after Home must go before "cd /tmp", not over
        // its first letter.
        insertMode = 1;
        liveClock = 0;
        useHistory(lines);
    }
};

TEST_P(SearchTest, CommandField) {
    const SearchCase& c = GetParam();
    const int beepsBefore = testBeepCount();
    EXPECT_EQ(typeInCommandField(c.script), c.expected);
    EXPECT_EQ(cursorColumn(), c.column);
    EXPECT_EQ(testBeepCount() - beepsBefore, c.beeps);
    // Nothing of the search is left on the row.
    EXPECT_EQ(screenRowText(25), prompt + c.expected + spaces(76 - textLength(c.expected)));
}

INSTANTIATE_TEST_SUITE_P(Keys, SearchTest, ::testing::ValuesIn(searchCases),
                         [](const ::testing::TestParamInfo<SearchCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST(HistorySearch, EmptyHistoryBeepsForEachKey) {
    openMemoryConsole();
    liveClock = 0;
    useHistory({});
    const int beepsBefore = testBeepCount();
    EXPECT_EQ(typeInCommandField("{F8}{PgUp}{PgDn}{F7}{C-R}a{Esc}{Enter}"), "");
    EXPECT_EQ(testBeepCount() - beepsBefore, 5);
}

// The search is shown at the right end of the prompt row; the prompt and the
// field's start stay where they are.
Text rowDuringSearch;
int keysGiven = 0;
void searchThenLook() {
    // The first key, 0x12, is Ctrl-R. Each call hands over one key, so the editor has dealt with
    // it before the next call.
    const char* keys[] = {"\x12", "s", "r"};
    if (keysGiven < 3) {
        queueTestKey(keys[keysGiven++]);
        return;
    }
    // The fourth call comes when "sr" has been typed and the search is still open, so it copies
    // the row and sends Esc. Later calls send the Enter that ends editLine.
    if (keysGiven++ == 3) {
        rowDuringSearch = screenRowText(25);
        queueTestKey("\x1b");
    } else {
        queueTestKey("\r");
    }
}

TEST(HistorySearch, ShownOnThePromptRowWithoutMovingIt) {
    openMemoryConsole();
    liveClock = 0;
    useHistory(lines);
    moveCursor(25, 1);
    writeText(prompt);
    keysGiven = 0;
    setTestIdleHook(searchThenLook);
    EXPECT_EQ(editLine("", commandLineField, 0), "");
    // The label takes 12 cells, so the row adds up as 4 for the prompt, 11 for the line found, 53
    // blanks and 12, which is 80.
    const Text label = " search: sr ";
    EXPECT_EQ(rowDuringSearch, prompt + "cd /usr/src" + spaces(76 - 11 - textLength(label)) + label);
}

// ---- F7's list --------------------------------------------------------------------

struct ScreenState {
    std::vector<Text> rows;
    // One entry per cell, row after row: row r, column c is at (r - 1) * columns + c - 1, so 21 *
    // 80 + 4 is row 22, column 5.
    std::vector<int> attributes;
};

ScreenState screenNow() {
    ScreenState state;
    for (int row = 1; row <= screenRows; ++row) {
        state.rows.push_back(screenRowText(row));
        for (int column = 1; column <= screenColumns; ++column)
            state.attributes.push_back(readScreenAttribute(row, column));
    }
    return state;
}

std::vector<ScreenState> seen;
std::vector<Text> listKeys;
size_t listKeyIndex = 0;
void lookThenType() {
    // Copying before typing makes seen[i] the screen after i keys of the script.
    seen.push_back(screenNow());
    if (listKeyIndex < listKeys.size()) queueTestKey(listKeys[listKeyIndex++]);
    else scriptRanOut();
}

void fillScreen() {
    for (int row = 1; row <= 23; ++row) {
        // Letter and colours differ from row to row, so a row put back in the wrong place or with
        // the wrong attributes shows up.
        setColours(row % 16, (row / 3) % 8);
        moveCursor(row, 1);
        writeText(Text(1, static_cast<char>('A' + row)) + " command output " + Text(40, static_cast<char>('a' + row)));
    }
    setColours(0, 7);
    moveCursor(24, 1);
    writeText("12-22-2026 10:30:00 \xba /home/user" + spaces(49));
}

class HistoryListTest : public ::testing::Test {
protected:
    void SetUp() override {
        openMemoryConsole();
        liveClock = 0;
        // The test that types x over "ab" relies on overwrite mode; inserting would give "axb".
        insertMode = 0;
        std::vector<Text> many;
        for (int i = 1; i <= 40; ++i) many.push_back(Text("echo line " + std::to_string(i)));
        useHistory(many);
        fillScreen();
        moveCursor(25, 1);
        setColours(0, 7);
        // This fills all 80 cells of the last row, which scrolls the screen up by one. From here
        // on row 1 holds the C line, row 22 the X line and row 23 the date line.
        writeText(prompt + spaces(76));
        moveCursor(25, 5);
    }
    Text run(const Text& script) {
        seen.clear();
        listKeys = keysOf(script);
        listKeyIndex = 0;
        setTestIdleHook(lookThenType);
        return editLine("", commandLineField, 0);
    }
    // F7, then the screen resized to rows x columns once the list is drawn,
    // then the script's keys, the screen kept in seen before each.
    Text runResizedInList(int rows, int columns, const Text& script) {
        seen.clear();
        listKeys = keysOf(script);
        listKeyIndex = 0;
        // The hook's lambda captures nothing, so the values reach it through statics. They are
        // assigned on each call because a static keeps what the previous call left in it.
        static int newRows, newColumns;
        static bool resized;
        newRows = rows;
        newColumns = columns;
        resized = false;
        setTestIdleHook([] {
            if (!resized) {
                resized = true;
                // No key is sent on this call, so the next one copies the list as redrawn for the
                // new size.
                resizeMemoryConsole(newRows, newColumns);
                return;
            }
            lookThenType();
        });
        // The length is given because an extended key begins with a NUL, which would end a plain
        // string at once. Queued ahead, F7 opens the list before the hook first runs.
        queueTestKey(Text("\0A", 2));  // F7
        return editLine("", commandLineField, 0);
    }
};

TEST_F(HistoryListTest, EscLeavesTheScreenExactlyAsItWas) {
    EXPECT_EQ(run("{F7}{Up}{PgUp}{Home}{End}{Esc}{Enter}"), "");
    // Seven keys give seven copies: 1 follows F7, 4 follows Home, and 6 follows Esc, just before
    // the last Enter.
    ASSERT_EQ(seen.size(), 7u);
    const ScreenState& before = seen[0];
    const ScreenState& listShown = seen[1];
    const ScreenState& after = seen[6];
    EXPECT_EQ(after.rows, before.rows);
    EXPECT_EQ(after.attributes, before.attributes);
    // The box: 21 lines, the newest at the bottom and chosen, above the status line.
    EXPECT_EQ(listShown.rows[0].substr(2, 12), "\xDA\xC4 History (");
    EXPECT_EQ(listShown.rows[21].substr(2, 18), "\xB3 echo line 40    ");
    EXPECT_EQ(listShown.rows[22].substr(2, 1), "\xC0");
    EXPECT_EQ(listShown.rows[23], before.rows[23]);
    EXPECT_EQ(listShown.attributes[21 * 80 + 4], 0x07);  // the chosen line reversed
    EXPECT_EQ(listShown.attributes[20 * 80 + 4], 0x70);  // the others in the prompt bar's colours
    // Home shows the oldest at the top.
    EXPECT_EQ(seen[4].rows[1].substr(2, 14), "\xB3 echo line 1 ");
}

TEST_F(HistoryListTest, EnterTakesTheChosenLine) {
    EXPECT_EQ(run("{F7}{Up}{Up}{Enter}{Enter}"), "echo line 38");
    EXPECT_EQ(seen.back().rows[0], seen[0].rows[0]);
}

TEST_F(HistoryListTest, AnotherKeyClosesTheListAndActsInTheField) {
    EXPECT_EQ(run("ab{F7}{Up}{Left}x{Enter}"), "ax");  // in overwrite mode
    for (int row = 0; row < 24; ++row) EXPECT_EQ(seen.back().rows[row], seen[0].rows[row]);
}

TEST_F(HistoryListTest, AResizeRedrawsTheListAndLeavesNothingBehind) {
    EXPECT_EQ(runResizedInList(30, 90, "{Esc}{Enter}"), "");
    ASSERT_GE(seen.size(), 2u);
    // After Esc: the rows as the resize left the screen, no box anywhere.
    for (int row = 1; row <= screenRows - 2; ++row)
        EXPECT_EQ(screenRowText(row).find('\xB3'), Text::npos) << "row " << row;
    // What was under the box, where the resize put the rows.
    EXPECT_EQ(screenRowText(27).substr(0, 17), "X command output ");
    // Five more rows push the contents down by five: the X line from row 22 to 27, the date line
    // from 23 to 28.
    EXPECT_EQ(screenRowText(28).substr(0, 10), "12-22-2026");
}

TEST_F(HistoryListTest, ATallerScreenShowsOlderLinesNotRowsPastTheNewest) {
    EXPECT_EQ(runResizedInList(30, 80, "{Up}{Esc}{Enter}"), "");
    ASSERT_GE(seen.size(), 3u);
    // 26 lines fit between the borders on rows 1 and 28: lines 15 to 40,
    // the newest on the last, still chosen and reversed.
    for (const ScreenState& state : {seen[0], seen[1]}) {
        EXPECT_EQ(state.rows[0].substr(2, 1), "\xDA");
        EXPECT_EQ(state.rows[27].substr(2, 1), "\xC0");
        EXPECT_EQ(state.rows[1].substr(2, 14), "\xB3 echo line 15");
        EXPECT_EQ(state.rows[26].substr(2, 14), "\xB3 echo line 40");
    }
    EXPECT_EQ(seen[0].attributes[26 * 80 + 4], 0x07);
    EXPECT_EQ(seen[1].attributes[25 * 80 + 4], 0x07);  // Up chose line 39
}

TEST_F(HistoryListTest, RowsLeftAboveAndKeptFromAWiderScreenComeBackAfterTheList) {
    // Shorter and narrower, rows C to G leave at the top (B scrolled away
    // with the prompt bar's last cell), and every row keeps its cells beyond
    // the width for when it grows again.
    resizeMemoryConsole(20, 40);
    // The list opens on 20 rows and closes on 30, so putting back what was under it has to agree
    // with the rows returning from above.
    EXPECT_EQ(runResizedInList(30, 40, "{Esc}{Enter}"), "");
    resizeMemoryConsole(30, 80);
    // C and G are the first and last of the rows that left, K one that stayed. A count of 0 would
    // mean a lost row, 2 a doubled one.
    for (const char letter : {'C', 'G', 'K'}) {
        int shown = 0;
        for (int row = 1; row <= screenRows; ++row)
            if (screenRowText(row).substr(0, 2) == Text(1, letter) + " ") {
                ++shown;
                // These 58 cells reach past column 40, so they also prove that the part hidden by
                // the narrow width came back. Adding 32 turns an ASCII capital into its small
                // letter.
                EXPECT_EQ(screenRowText(row).substr(0, 58),
                          Text(1, letter) + " command output " + Text(40, static_cast<char>(letter + 32)) + " ")
                    << "row " << row;
            }
        EXPECT_EQ(shown, 1) << letter;
    }
}

// ---- The history file --------------------------------------------------------------

class HistoryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        openMemoryConsole();
        useHistory({});
    }
};

TEST_F(HistoryFileTest, LoadsIntoBothHistoriesAndAppendsWhatRuns) {
    std::string file;
    for (int i = 1; i <= 60; ++i) file += "echo " + std::to_string(i) + "\n";
    setTestHistoryFile(file);
    startHistoryFile("history");
    EXPECT_EQ(keptLineCount(), 60);
    EXPECT_EQ(historyCount, 50);
    EXPECT_EQ(CommandHistory[1], "echo 11");
    EXPECT_EQ(recallPrevious(), "echo 60");
    addToHistory("ls");
    addToHistory(" secret");  // a space first: kept out of the file
    addToHistory("");
    // Only "ls" is appended. The other two lines stay in memory, " secret" in slot 49 and the
    // empty line in slot 50.
    EXPECT_EQ(testHistoryFileBytes(), file + "ls\n");
    EXPECT_EQ(keptLine(keptLineCount()), "");
    EXPECT_EQ(CommandHistory[historyCount - 1], " secret");
}

TEST_F(HistoryFileTest, ATornLastLineIsLeftOutAndCutBeforeTheNext) {
    setTestHistoryFile("one\ntw");
    startHistoryFile("history");
    EXPECT_EQ(keptLineCount(), 1);
    // "tw" has no line end, so the file must be cut back to "one" and its line end first, or the
    // two would join as "twthree".
    addToHistory("three");
    EXPECT_EQ(testHistoryFileBytes(), "one\nthree\n");
}

TEST_F(HistoryFileTest, AFileThatCannotBeUsedIsSaidInOneLine) {
    struct Case {
        const char* name;
        bool unreadable;
        std::string bytes;
        Text line;
    };
    // The NUL case needs its length of 7, or the string would stop at the NUL. In the next one
    // 0xC3 opens a two-byte UTF-8 character that "(" cannot finish. The last is valid UTF-8 but
    // holds a control character.
    const Case cases[] = {
        {"unreadable", true, "", "History file h: Permission denied; going on without it."},
        {"a NUL byte", false, std::string("ok\nb\0d\n", 7), "History file h: line 2 is not text; going on without it."},
        {"broken UTF-8", false, "ok\n\xC3(\n", "History file h: line 2 is not text; going on without it."},
        {"an escape", false, "\x1b[2J\n", "History file h: line 1 is not text; going on without it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openMemoryConsole();
        useHistory({});
        if (c.unreadable) setTestHistoryFileUnreadable("Permission denied");
        else setTestHistoryFile(c.bytes);
        moveCursor(10, 1);
        startHistoryFile("h");
        EXPECT_EQ(screenRowText(10), c.line + spaces(80 - textLength(c.line)));
        EXPECT_EQ(cursorRow(), 11);
        // One bad line refuses the whole file: even the good "ok" before it is not loaded.
        EXPECT_EQ(keptLineCount(), 0);
        addToHistory("ls");
        EXPECT_EQ(testHistoryFileBytes(), c.bytes);  // nothing written to it
    }
}

TEST_F(HistoryFileTest, NoFileNamedWritesNothing) {
    // The null argument below names no file, so the variable is removed too, in case it is set
    // where the tests run.
    unsetenv("ZERAK_HISTORY");
    setTestHistoryFile("old\n");
    moveCursor(10, 1);
    startHistoryFile(nullptr);
    EXPECT_EQ(cursorRow(), 10);
    EXPECT_EQ(keptLineCount(), 0);
    addToHistory("ls");
    EXPECT_EQ(testHistoryFileBytes(), "old\n");
}

}  // namespace
