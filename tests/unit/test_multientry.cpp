// Tests of multi-command entry: typed key sequences through the real line
// editor, checked for the count returned, the queue slots and the entry log
// as it stands on the bottom rows of the screen.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"
#include "shell/shell.h"

namespace {

const Text first = "\xDA\xC4> ";   // ┌─>
const Text middle = "\xC3\xC4> ";  // ├─>
const Text last = "\xD4\xCD> ";    // ╘═>
const Text single = "\xCD\xCD> ";  // ══>
const Text aborted = "        * ABORTED *";

// User colours 14 on 1, so that they differ from the prompt bar's 0 on 7.
constexpr int userAttribute = 16 * 1 + 14;
constexpr int promptBarAttribute = 16 * 7 + 0;

// One case. keys: every byte is one key, '\r' Enter and '\x1b' Esc. rows: the
// bottom rows of the screen, the last one row 25; the row above them must be
// blank, so a scroll too many or too few shows.
struct EntryCase {
    const char* name;
    Text keys;
    int count;
    std::vector<Text> slots;
    std::vector<Text> rows;
    int row25Attribute;
    int cursorRow;
    int cursorColumn;
    int beeps;
};

// Forty-nine continued lines "echo 1," to "echo 49," and then the fiftieth.
Text fullQueueKeys(const Text& fiftiethLine) {
    Text keys;
    for (int n = 1; n <= 49; ++n) keys += Text("echo " + std::to_string(n) + ",\r");
    return keys + fiftiethLine + "\r";
}

std::vector<Text> fullQueueSlots(const Text& lastSlot) {
    std::vector<Text> slots;
    for (int n = 1; n <= 49; ++n) slots.push_back(Text("echo " + std::to_string(n)));
    slots.push_back(lastSlot);
    return slots;
}

// The whole screen after a full queue: the log of lines 29 to 50 (the first 28
// have scrolled away) above the three blank rows a final line leaves.
std::vector<Text> fullQueueRows(const Text& lastRow) {
    std::vector<Text> rows;
    for (int n = 29; n <= 49; ++n) rows.push_back(middle + Text("echo " + std::to_string(n)));
    rows.push_back(lastRow);
    rows.insert(rows.end(), {"", "", ""});
    return rows;
}

// A final line leaves row 25 blanked and the log moved up by two more rows.
const EntryCase entryCases[] = {
    {"worked example", "copy *.* a:,\rdel *.*;\rcd \\\r", 3,
     {"copy *.* a:", "del *.* _PAUSE_", "cd \\"},
     {first + "copy *.* a:", middle + "del *.* _PAUSE_", last + "cd \\", "", "", ""},
     userAttribute, 24, 1, 0},
    {"single line", "dir\r", 1, {"dir"}, {single + "dir", "", "", ""}, userAttribute, 24, 1, 0},
    {"empty first line", "\r", 0, {}, {single}, promptBarAttribute, 25, 5, 0},
    {"one continued line then empty", "copy *.* a:,\r\r", 1, {"copy *.* a:"},
     {first + "copy *.* a:", single + "copy *.* a:", last}, userAttribute, 24, 16, 0},
    {"empty line turns last log line in place", "a,\rb;\rc,\r\r", 3, {"a", "b _PAUSE_", "c"},
     {first + "a", middle + "b _PAUSE_", last + "c", last}, userAttribute, 24, 6, 0},
    {"comma alone", ",\rdir\r", 2, {"", "dir"}, {first, last + "dir", "", "", ""}, userAttribute, 24, 1, 0},
    {"semicolon alone", ";\rdir\r", 2, {" _PAUSE_", "dir"}, {first + " _PAUSE_", last + "dir", "", "", ""},
     userAttribute, 24, 1, 0},
    {"two commas", "dir,,\rx\r", 2, {"dir,", "x"}, {first + "dir,", last + "x", "", "", ""},
     userAttribute, 24, 1, 0},
    {"comma then semicolon", "dir,;\rx\r", 2, {"dir, _PAUSE_", "x"},
     {first + "dir, _PAUSE_", last + "x", "", "", ""}, userAttribute, 24, 1, 0},
    {"semicolon then comma", "dir;,\rx\r", 2, {"dir;", "x"}, {first + "dir;", last + "x", "", "", ""},
     userAttribute, 24, 1, 0},
    {"comma and space is final", "dir, \r", 1, {"dir, "}, {single + "dir, ", "", "", ""},
     userAttribute, 24, 1, 0},
    {"case and spacing kept", "  Dir  /W,\rECHO x\r", 2, {"  Dir  /W", "ECHO x"},
     {first + "  Dir  /W", last + "ECHO x", "", "", ""}, userAttribute, 24, 1, 0},
    {"escape marker typed aborts", "_ESC_\r", 0, {}, {aborted, "", single + "_ESC_"},
     promptBarAttribute, 24, 1, 0},
    {"escape marker after a space is a line", " _ESC_\r", 1, {" _ESC_"}, {single + " _ESC_", "", "", ""},
     userAttribute, 24, 1, 0},
    {"escape marker in lower case is a line", "_esc_\r", 1, {"_esc_"}, {single + "_esc_", "", "", ""},
     userAttribute, 24, 1, 0},
    {"esc empties then aborts", "abc\x1b\x1b", 0, {}, {aborted, "", single}, promptBarAttribute, 24, 1, 0},
    {"esc empties and editing goes on", "abc\x1b" "dir\r", 1, {"dir"}, {single + "dir", "", "", ""},
     userAttribute, 24, 1, 0},
    {"abort on a later line keeps the log", "a,\rb,\r\x1b", 0, {"a", "b"},
     {first + "a", middle + "b", aborted, "", last}, userAttribute, 24, 1, 0},
    {"full queue ends at fifty", fullQueueKeys("echo 50,"), 50, fullQueueSlots("echo 50"),
     fullQueueRows(last + "echo 50"), userAttribute, 24, 1, 1},
    {"full queue keeps the pause", fullQueueKeys("echo 50;"), 50, fullQueueSlots("echo 50 _PAUSE_"),
     fullQueueRows(last + "echo 50 _PAUSE_"), userAttribute, 24, 1, 1},
    {"full queue with a comma alone", fullQueueKeys(","), 50, fullQueueSlots(""), fullQueueRows(last),
     userAttribute, 24, 1, 1},
};

void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }

class EntryTest : public ::testing::TestWithParam<EntryCase> {
protected:
    void SetUp() override {
        openMemoryConsole();
        ShellSettings = {1, 0, 1, 1, 14, 1};
        historyCount = 0;
        historyPosition = 1;
        insertMode = 0;
        for (Text& slot : CommandQueue) slot = "stale";
        // As the main loop leaves the screen before the entry.
        setColours(0, 7);
        moveCursor(25, 1);
        writeText(spaces(80));
        moveCursor(25, 1);
        writeText(single);
        liveClock = 1;
    }
};

void queueKeys(const Text& keys) {
    for (char key : keys) queueTestKey(Text(1, key));
}

Text padded(const Text& text) { return text + spaces(80 - textLength(text)); }

TEST_P(EntryTest, QueuesAndLogsTheLines) {
    const EntryCase& c = GetParam();
    queueKeys(c.keys);

    EXPECT_EQ(enterCommands(), c.count);

    for (int slot = 1; slot <= static_cast<int>(c.slots.size()); ++slot)
        EXPECT_EQ(CommandQueue[slot], c.slots[slot - 1]) << "slot " << slot;
    // Slots beyond those named keep what an earlier entry left there.
    const int named = static_cast<int>(c.slots.size());
    if (named < commandQueueSize) {
        EXPECT_EQ(CommandQueue[named + 1], "stale");
    }
    EXPECT_EQ(CommandQueue[0], "stale");

    const int topRow = screenRows - static_cast<int>(c.rows.size()) + 1;
    if (topRow > 1) {
        EXPECT_EQ(screenRowText(topRow - 1), spaces(80)) << "row " << topRow - 1;
    }
    for (int row = topRow; row <= screenRows; ++row)
        EXPECT_EQ(screenRowText(row), padded(c.rows[row - topRow])) << "row " << row;

    // Everything the entry draws is in the user colours; only a first line
    // that ends the entry leaves the prompt bar as the main loop drew it.
    if (c.rows.size() >= 2) {
        EXPECT_EQ(readScreenAttribute(24, 1), userAttribute);
    }
    EXPECT_EQ(readScreenAttribute(25, 1), c.row25Attribute);

    EXPECT_EQ(cursorRow(), c.cursorRow);
    EXPECT_EQ(cursorColumn(), c.cursorColumn);
    EXPECT_EQ(testBeepCount(), c.beeps);
    EXPECT_EQ(liveClock, 0);
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryTest, ::testing::ValuesIn(entryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
