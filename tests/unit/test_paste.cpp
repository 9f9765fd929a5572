// Pasted text in the line editor over the in-memory console: a pasted line
// goes in as typed and its line end is Enter; one that does not fit the field
// is refused whole with one beep, the field back as it was and the rest of the
// paste dropped; the rest of a paste waits for the next line.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/internal.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"
#include "shell/shell.h"

namespace {

const Text commandPrompt = "\xcd\xcd> ";

std::string pasted(const std::string& text) { return "\x1b[200~" + text + "\x1b[201~"; }

void keysRanOut() {
    ADD_FAILURE() << "the editor wanted more keys than the case holds";
    queueTestInput("\r");
}

struct PasteCase {
    const char* name;
    Text initialText;
    int maxLength;
    int startPosition;
    int mode;                 // insertMode at the calls
    std::string input;        // terminal bytes: typed, and pastes in markers
    std::vector<Text> lines;  // what the calls of editLine return, in turn
    int beeps;
};

const Text a70(70, 'a');
const Text a71(71, 'a');
const Text longLine = "touch " + Text(95, 'n');  // 101 characters

const PasteCase pasteCases[] = {
    {"a pasted line ends with its line end", "", 70, 0, 0, pasted("dir a:\r"), {"dir a:"}, 0},
    {"a pasted line without a line end waits for Enter", "", 70, 0, 0, pasted("dir") + " b:\r", {"dir b:"}, 0},
    {"pasted lines one per call", "", 70, 0, 0, pasted("echo one\recho two\r"), {"echo one", "echo two"}, 0},
    {"a line that fills the field", "", 70, 0, 0, pasted(cp437Bytes(a70) + "\r"), {a70}, 0},
    {"one more is refused, then typing goes on", "", 70, 0, 0, pasted(cp437Bytes(a71) + "\r") + "ok\r", {"ok"}, 1},
    {"refused in insert mode too", "", 70, 0, 1, pasted(cp437Bytes(a71) + "\r") + "ok\r", {"ok"}, 1},
    {"a long line refused, the lines after it dropped", "", 70, 0, 0,
     pasted(cp437Bytes(longLine) + "\rtouch after\r") + "z\r", {"z"}, 1},
    {"the field goes back to what was typed", "", 70, 0, 0, "echo " + pasted(std::string(66, 'b') + "\r") + "x\r",
     {"echo x"}, 1},
    {"pasted into typed text, it fits", "", 70, 0, 0, "echo " + pasted(std::string(65, 'b')) + "\r",
     {"echo " + Text(65, 'b')}, 0},
    {"pasted over text in overwrite mode", "abcdef", 70, 1, 0, pasted("XY") + "\r", {"XYcdef"}, 0},
    {"a pasted answer of one letter", "N", 1, 1, 0, pasted("y\r"), {"y"}, 0},
    {"a pasted answer too long for the field", "N", 1, 1, 0, pasted("yes\r") + "\r", {"N"}, 1},
    {"Esc and Backspace in a paste are text no key", "", 70, 0, 0, pasted("ab\x1b\x7f" "c\r"), {"abc"}, 0},
};

void PrintTo(const PasteCase& c, std::ostream* out) { *out << c.name; }

class PasteTest : public ::testing::TestWithParam<PasteCase> {
protected:
    void SetUp() override {
        openMemoryConsole();
        liveClock = 0;
    }
};

TEST_P(PasteTest, GoesInAsTypedOrIsRefusedWhole) {
    const PasteCase& c = GetParam();
    insertMode = static_cast<std::int16_t>(c.mode);
    queueTestInput(c.input);
    setTestIdleHook(keysRanOut);
    const int beepsBefore = testBeepCount();
    for (const Text& expected : c.lines) {
        moveCursor(25, 1);
        writeText(spaces(80));
        moveCursor(25, 1);
        writeText(commandPrompt);
        EXPECT_EQ(editLine(c.initialText, c.maxLength, c.startPosition), expected);
    }
    EXPECT_EQ(testBeepCount() - beepsBefore, c.beeps);
    EXPECT_FALSE(keyWaiting()) << "keys left over";
}

INSTANTIATE_TEST_SUITE_P(Pastes, PasteTest, ::testing::ValuesIn(pasteCases),
                         [](const ::testing::TestParamInfo<PasteCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST_F(PasteTest, ARefusedLineLeavesTheFieldAsItWas) {
    insertMode = 0;
    moveCursor(25, 1);
    writeText(commandPrompt);
    queueTestInput("ls " + pasted(std::string(75, 'p') + "\r"));
    // Once the paste is used up, the field shows only what was typed.
    setTestIdleHook([] {
        static int seen = 0;
        if (seen++ == 0) {
            EXPECT_EQ(screenRowText(25), commandPrompt + "ls" + spaces(74));
            EXPECT_EQ(cursorColumn(), 8);
        }
        queueTestInput("\r");
    });
    EXPECT_EQ(editLine("", 70, 0), "ls ");
}

}  // namespace

// ---- A paste at the command prompt: lines of the entry, shown before they run --------

namespace {

const Text firstLog = "\xDA\xC4> ";   // ┌─>
const Text middleLog = "\xC3\xC4> ";  // ├─>
const Text lastLog = "\xD4\xCD> ";    // ╘═>
const Text singleLog = "\xCD\xCD> ";  // ══>

std::string numberedLines(int count, const char* end) {
    std::string lines;
    for (int n = 1; n <= count; ++n) lines += "echo " + std::to_string(n) + end;
    return lines;
}

struct EntryPasteCase {
    const char* name;
    std::string input;        // terminal bytes: typed, and pastes in markers
    int count;                // what enterCommands returns
    std::vector<Text> slots;  // its first slots
    int beeps;
    const char* notice;       // the start of the notice above the prompt, or nullptr
};

const std::string line200 = "echo " + std::string(195, 'x');

const EntryPasteCase entryPasteCases[] = {
    {"three lines: two queued, the third in the field, Enter runs all", pasted("echo one\recho two\recho three") + "\r",
     3, {"echo one", "echo two", "echo three"}, 0, nullptr},
    {"a line end after the last line leaves the field empty", pasted("a\nb\n") + "\r", 2, {"a", "b"}, 0, nullptr},
    {"CR LF is one line end", pasted("a\r\nb\r\n") + "\r", 2, {"a", "b"}, 0, nullptr},
    {"Esc on the empty field abandons the paste", pasted("rm one\rrm two\r") + "\x1b", 0, {}, 0, nullptr},
    {"Esc empties the field, a second abandons", pasted("rm one\rrm two") + "\x1b\x1b", 0, {}, 0, nullptr},
    {"a line longer than the field is queued whole", pasted(line200 + "\r") + "\r", 1, {Text(line200)}, 0, nullptr},
    {"the field's line too long for it is queued too", pasted("a\r" + line200) + "\r", 2, {"a", Text(line200)}, 0,
     nullptr},
    {"one line without a line end goes in as typed", pasted("dir") + " /w\r", 1, {"dir /w"}, 0, nullptr},
    {"into typed text at the cursor", "echo " + pasted("a\rb") + "c\r", 2, {"echo a", "bc"}, 0, nullptr},
    {"a pasted line ending in ; or , is queued as it is", pasted("del x;\rcopy a,\r") + "\r", 2, {"del x;", "copy a,"},
     0, nullptr},
    {"a Tab stays a Tab", pasted("printf 'a\tb'\r") + "\r", 1, {"printf 'a\tb'"}, 0, nullptr},
    {"fifty lines fill the entry", pasted(numberedLines(50, "\r")) + "\r", 50, {"echo 1", "echo 2"}, 0, nullptr},
    {"fifty-one lines are refused whole", pasted(numberedLines(51, "\r")) + "dir\r", 1, {"dir"}, 1,
     "Paste refused: 51 lines"},
    {"an Esc refuses the paste", pasted("echo a\x1b[31m\recho b\r") + "dir\r", 1, {"dir"}, 1,
     "Paste refused: it holds control"},
    {"a key's sequence refuses the paste", pasted("echo a\x1b[A\r") + "dir\r", 1, {"dir"}, 1,
     "Paste refused: it holds control"},
    {"a device string refuses the paste", pasted("echo \x1b]0;title\x07\r") + "dir\r", 1, {"dir"}, 1,
     "Paste refused: it holds control"},
    {"a Backspace refuses the paste", pasted("rm -rf x\x7f\r") + "dir\r", 1, {"dir"}, 1,
     "Paste refused: it holds control"},
    {"a BEL refuses the paste", pasted("echo \a\r") + "dir\r", 1, {"dir"}, 1, "Paste refused: it holds control"},
    {"a C1 control refuses the paste", pasted("echo \xC2\x9B" "1m\r") + "dir\r", 1, {"dir"}, 1,
     "Paste refused: it holds control"},
    {"bytes that are no UTF-8 refuse the paste", pasted("echo \xFF\r") + "dir\r", 1, {"dir"}, 1,
     "Paste refused: it holds bytes"},
    {"a paste end marker inside the paste refuses it", pasted("echo hi \x1b[201~ rm -rf x\r") + "dir\r", 1, {"dir"},
     1, "Paste refused: it holds a paste's end marker"},
    {"a stray end marker after a line end refuses it all", pasted("echo a\r\x1b[201~rm -rf x\r") + "dir\r", 1,
     {"dir"}, 1, "Paste refused: it holds a paste's end marker"},
    {"a refused paste leaves the field as typed", "echo " + pasted("a\x1b\rb\r") + "x\r", 1, {"echo x"}, 1,
     "Paste refused"},
    {"a line too long for the system is refused", pasted("echo " + std::string(16400, 'y') + "\r") + "dir\r", 1,
     {"dir"}, 1, "Paste refused: a line of more than 16384"},
    {"characters beyond CP437 are pasted exactly", pasted("rm -v \xD0\x9F*\r") + "\r", 1,
     {"rm -v " + Text(1, firstCodeBeyondCp437 + 0x41F) + "*"}, 0, nullptr},
};

void PrintTo(const EntryPasteCase& c, std::ostream* out) { *out << c.name; }

class EntryPasteTest : public ::testing::TestWithParam<EntryPasteCase> {
protected:
    void SetUp() override {
        openMemoryConsole();
        ShellSettings = {1, 0, 1, 1, 14, 1};
        insertMode = 0;
        historyCount = 0;
        historyPosition = 1;
        setColours(0, 7);
        moveCursor(25, 1);
        writeText(spaces(80));
        moveCursor(25, 1);
        writeText(singleLog);
        liveClock = 0;
    }
};

TEST_P(EntryPasteTest, QueuesTheLinesOrRefusesThePasteWhole) {
    const EntryPasteCase& c = GetParam();
    queueTestInput(c.input);
    keyDecoder().settle();  // an Esc typed last is a key at once
    setTestIdleHook(keysRanOut);
    const int beepsBefore = testBeepCount();
    EXPECT_EQ(enterCommands(), c.count);
    for (size_t slot = 1; slot <= c.slots.size() && static_cast<int>(slot) <= c.count; ++slot)
        EXPECT_EQ(CommandQueue[slot], c.slots[slot - 1]) << "slot " << slot;
    EXPECT_EQ(testBeepCount() - beepsBefore, c.beeps);
    bool noticeShown = false;
    for (int row = 1; row <= 25; ++row)
        if (screenRowText(row).rfind(Text("Paste refused"), 0) == 0) noticeShown = true;
    EXPECT_EQ(noticeShown, c.notice != nullptr);
    if (c.notice) {
        bool found = false;
        for (int row = 1; row <= 25; ++row)
            if (screenRowText(row).rfind(Text(c.notice), 0) == 0) found = true;
        EXPECT_TRUE(found) << "notice " << c.notice;
    }
    EXPECT_FALSE(keyWaiting()) << "keys left over";
}

INSTANTIATE_TEST_SUITE_P(EntryPastes, EntryPasteTest, ::testing::ValuesIn(entryPasteCases),
                         [](const ::testing::TestParamInfo<EntryPasteCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// Before Enter the paste is shown: its lines in the log with their box marks,
// the last in the field behind the continuation prompt.
TEST_F(EntryPasteTest, ThePasteIsShownBeforeAnythingRuns) {
    queueTestInput(pasted("echo one\recho two\recho three"));
    setTestIdleHook([] {
        static int seen = 0;
        if (seen++ == 0) {
            EXPECT_EQ(screenRowText(23), firstLog + "echo one" + spaces(68));
            EXPECT_EQ(screenRowText(24), middleLog + "echo two" + spaces(68));
            EXPECT_EQ(screenRowText(25), lastLog + "echo three" + spaces(66));
            EXPECT_EQ(cursorRow(), 25);
            EXPECT_EQ(cursorColumn(), 15);
        }
        queueTestInput("\r");
    });
    EXPECT_EQ(enterCommands(), 3);
    EXPECT_EQ(screenRowText(20), firstLog + "echo one" + spaces(68));
    EXPECT_EQ(screenRowText(21), middleLog + "echo two" + spaces(68));
    EXPECT_EQ(screenRowText(22), lastLog + "echo three" + spaces(66));
}

// A refused paste: one notice line above the prompt bar, the prompt as it was.
TEST_F(EntryPasteTest, ARefusedPasteLeavesOneNoticeAboveThePrompt) {
    queueTestInput("ls " + pasted("echo a\x1b\r"));
    setTestIdleHook([] {
        static int seen = 0;
        if (seen++ == 0) {
            EXPECT_EQ(screenRowText(24).rfind(Text("Paste refused: it holds control characters"), 0), 0u);
            EXPECT_EQ(screenRowText(25), singleLog + "ls" + spaces(74));
            EXPECT_EQ(readScreenAttribute(25, 1), 16 * 7);
            EXPECT_EQ(cursorColumn(), 8);
        }
        queueTestInput("\r");
    });
    EXPECT_EQ(enterCommands(), 1);
    EXPECT_EQ(CommandQueue[1], "ls ");
    EXPECT_EQ(testBeepCount(), 1);
}

// A notice after queued lines: the entry's close logs its last line afresh
// below the notice rather than over it.
TEST_F(EntryPasteTest, TheCloseAfterANoticeKeepsTheNotice) {
    queueTestInput(pasted("echo a\recho b\r"));
    setTestIdleHook([] {
        static int waits = 0;
        queueTestInput(waits++ == 0 ? pasted("x\x1b\r") : std::string("\r"));
    });
    EXPECT_EQ(enterCommands(), 2);
    EXPECT_EQ(screenRowText(21), firstLog + "echo a" + spaces(70));
    EXPECT_EQ(screenRowText(22), middleLog + "echo b" + spaces(70));
    EXPECT_EQ(screenRowText(23).rfind(Text("Paste refused"), 0), 0u);
    EXPECT_EQ(screenRowText(24), lastLog + "echo b" + spaces(70));
}

// A paste still coming in when the terminal shrinks below the smallest size:
// once it has room, the paste's last line goes into the field of the width
// it has then (here 70), not queued for being longer than the smallest's (30).
TEST_F(EntryPasteTest, APasteReadWhileTheTerminalIsTooSmallIsTakenAtTheSizeItGrowsTo) {
    const std::string line = "echo " + std::string(40, 'p');
    queueTestInput("\x1b[200~" + line.substr(0, 10));
    setTestIdleHook([] {
        static int waits = 0;
        switch (waits++) {
            case 0:  // the rest of the paste, and the terminal shrinks meanwhile
                queueTestInput(std::string(35, 'p') + "\x1b[201~");
                setTestTerminalSize(8, 30);
                break;
            case 1:  // typed on the small terminal
                EXPECT_FALSE(screenShown());
                queueTestInput(" X\r");
                break;
            case 2:
                setTestTerminalSize(25, 80);
                break;
            default:
                keysRanOut();
        }
    });
    EXPECT_EQ(enterCommands(), 1);
    EXPECT_EQ(CommandQueue[1], Text(line) + " X");
    EXPECT_EQ(screenColumns, 80);
}

// After a paste that filled the queue only Enter on the empty field is taken.
TEST_F(EntryPasteTest, AFullQueueTakesOnlyEnter) {
    queueTestInput(pasted(numberedLines(50, "\r")) + "x\r\b\r");
    setTestIdleHook(keysRanOut);
    EXPECT_EQ(enterCommands(), 50);
    EXPECT_EQ(CommandQueue[50], "echo 50");
    EXPECT_EQ(testBeepCount(), 1);
}

}  // namespace
