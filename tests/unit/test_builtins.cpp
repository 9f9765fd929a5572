// Tests of the built-in step: which lines it claims, what it does to the
// switches and the line, the messages and the settings block it writes, the
// question before a deleting line, and the hand-over of lines with "!".
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "console/console.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"
#include "shell/shell.h"

namespace {

// The four switches, in the order pathDisplay, autoClear, dateTime, deleteConfirm.
struct Switches {
    int path, clear, time, del;
};

Switches switchesNow() {
    return {ShellSettings.pathDisplay, ShellSettings.autoClear, ShellSettings.dateTime,
            ShellSettings.deleteConfirm};
}

void setSwitches(const Switches& s) {
    ShellSettings.pathDisplay = static_cast<std::int16_t>(s.path);
    ShellSettings.autoClear = static_cast<std::int16_t>(s.clear);
    ShellSettings.dateTime = static_cast<std::int16_t>(s.time);
    ShellSettings.deleteConfirm = static_cast<std::int16_t>(s.del);
}

bool operator==(const Switches& a, const Switches& b) {
    return a.path == b.path && a.clear == b.clear && a.time == b.time && a.del == b.del;
}

std::ostream& operator<<(std::ostream& out, const Switches& s) {
    return out << "{path " << s.path << ", clear " << s.clear << ", time " << s.time << ", del " << s.del << "}";
}

Text padded(const Text& text) { return text + spaces(80 - textLength(text)); }

std::string testName(const char* name) {
    std::string result;
    for (const char* p = name; *p; ++p) result += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return result;
}

// As the main loop leaves things before the step: the line taken from the
// queue, passOn set, the cursor at row 24, column 1 behind the entry log.
class BuiltinTest : public ::testing::Test {
protected:
    void SetUp() override {
        openMemoryConsole();
        ShellSettings = {1, 0, 1, 1, 7, 0};
        liveClock = 0;
        historyCount = 0;
        historyPosition = 1;
        insertMode = 0;
        pauseAfter = 0;
        setColours(ShellSettings.foreground, ShellSettings.background);
        moveCursor(24, 1);
    }

    static void takeLine(const Text& line) {
        currentCommand = line;
        upperCommand = upperCase(line);
        passOn = 1;
    }
};

// One line through the step. message: what row 23 shows afterwards ("" when
// nothing is written); row 24 is blank and the cursor at its start in every case.
struct BuiltinCase {
    const char* name;
    Text line;
    Switches before;
    int passOn;
    Text command;
    Switches after;
    Text message;
};

constexpr Switches defaults = {1, 0, 1, 1};
constexpr Switches allOff = {0, 0, 0, 0};
constexpr Switches allOn = {1, 1, 1, 1};

const BuiltinCase builtinCases[] = {
    // Help words become the help viewer's command line and still run.
    {"question mark", "?", defaults, 1, "zhelp", defaults, ""},
    {"help", "HELP", defaults, 1, "zhelp", defaults, ""},
    {"help lower case", "help", defaults, 1, "zhelp", defaults, ""},
    {"help with topic", "help dir", defaults, 1, "help dir", defaults, ""},
    {"help leading space", " HELP", defaults, 1, " HELP", defaults, ""},

    // Switches: the message shows the new value.
    {"path off", "/P", defaults, 0, "/P", {0, 0, 1, 1}, "Path Display is now OFF"},
    {"path on long", "/path", allOff, 0, "/path", {1, 0, 0, 0}, "Path Display is now ON"},
    {"delete off", "/d", defaults, 0, "/d", {1, 0, 1, 0}, "Delete Checking is now OFF"},
    {"delete on long", "/Del", allOff, 0, "/Del", {0, 0, 0, 1}, "Delete Checking is now ON"},
    {"clear on", "/c", defaults, 0, "/c", {1, 1, 1, 1}, "Auto Clear Screen is now ON"},
    {"clear off long", "/CLS", allOn, 0, "/CLS", {1, 0, 1, 1}, "Auto Clear Screen is now OFF"},
    {"time off", "/t", defaults, 0, "/t", {1, 0, 0, 1}, "Date and Time is now OFF"},
    {"time on long", "/Time", allOff, 0, "/Time", {0, 0, 1, 0}, "Date and Time is now ON"},

    // Only the whole line counts as a word.
    {"switch with trailing space", "/P ", defaults, 1, "/P ", defaults, ""},
    {"switch with argument", "/t on", defaults, 1, "/t on", defaults, ""},
    {"switch in brackets", "[/P,/D]", defaults, 1, "[/P,/D]", defaults, ""},
    {"misspelt switch", "/PAT", defaults, 1, "/PAT", defaults, ""},
    {"ordinary command", "dir /w", defaults, 1, "dir /w", defaults, ""},

    // The question fires only for "DEL " with the check on.
    {"deleting line unchecked", "del *.*", {1, 0, 1, 0}, 1, "del *.*", {1, 0, 1, 0}, ""},
    {"del at the end is no deletion", "echo del", defaults, 1, "echo del", defaults, ""},
    {"delete of another name", "erase *.*", defaults, 1, "erase *.*", defaults, ""},

    // Lines with "!" go to BANGRUN unless they name it already.
    {"bang prefixed", "echo hi!", defaults, 1, "BANGRUN echo hi!", defaults, ""},
    {"bang in a near word", "/p!", defaults, 1, "BANGRUN /p!", defaults, ""},
    {"help with bang", "help!", defaults, 1, "BANGRUN help!", defaults, ""},
    {"bang naming bangrun", "bangrun x!", defaults, 1, "bangrun x!", defaults, ""},
    {"bang naming bangrun mixed case", "call BangRun!", defaults, 1, "call BangRun!", defaults, ""},
    {"bang with deletion unchecked", "del a!", {1, 0, 1, 0}, 1, "BANGRUN del a!", {1, 0, 1, 0}, ""},
};

void PrintTo(const BuiltinCase& c, std::ostream* out) { *out << c.name; }

class BuiltinTableTest : public BuiltinTest, public ::testing::WithParamInterface<BuiltinCase> {};

TEST_P(BuiltinTableTest, ClaimsSwitchesAndHandsOn) {
    const BuiltinCase& c = GetParam();
    setSwitches(c.before);
    takeLine(c.line);

    handleBuiltins();

    EXPECT_EQ(passOn, c.passOn);
    EXPECT_EQ(currentCommand, c.command);
    EXPECT_EQ(switchesNow(), c.after);
    EXPECT_EQ(ShellSettings.foreground, 7);
    EXPECT_EQ(ShellSettings.background, 0);
    EXPECT_EQ(screenRowText(22), spaces(80));
    EXPECT_EQ(screenRowText(23), padded(c.message));
    EXPECT_EQ(screenRowText(24), spaces(80));
    EXPECT_EQ(cursorRow(), 24);
    EXPECT_EQ(cursorColumn(), 1);
}

INSTANTIATE_TEST_SUITE_P(BuiltinLines, BuiltinTableTest, ::testing::ValuesIn(builtinCases),
                         [](const ::testing::TestParamInfo<BuiltinCase>& info) {
                             return testName(info.param.name);
                         });

TEST_F(BuiltinTest, SwitchMessageGoesWhereTheLastOutputEnded) {
    moveCursor(10, 30);
    takeLine("/p");
    handleBuiltins();
    EXPECT_EQ(screenRowText(10), spaces(29) + padded("Path Display is now OFF").substr(0, 51));
    EXPECT_EQ(cursorRow(), 11);
    EXPECT_EQ(cursorColumn(), 1);
}

TEST_F(BuiltinTest, ClsClearsInTheUserColours) {
    ShellSettings.foreground = 14;
    ShellSettings.background = 1;
    setColours(0, 7);
    moveCursor(5, 1);
    writeText("left from before");
    moveCursor(24, 1);
    takeLine("cls");

    handleBuiltins();

    EXPECT_EQ(passOn, 0);
    EXPECT_EQ(currentCommand, "cls");
    EXPECT_EQ(cursorRow(), 1);
    EXPECT_EQ(cursorColumn(), 1);
    for (int row = 1; row <= screenRows; ++row) {
        EXPECT_EQ(screenRowText(row), spaces(80)) << "row " << row;
        EXPECT_EQ(readScreenAttribute(row, 1), 16 * 1 + 14) << "row " << row;
        EXPECT_EQ(readScreenAttribute(row, 80), 16 * 1 + 14) << "row " << row;
    }
}

// A "/D" early in an entry governs the deleting lines after it.
TEST_F(BuiltinTest, DeleteSwitchActsOnLaterLines) {
    takeLine("/D");
    handleBuiltins();
    takeLine("del *.bak");
    handleBuiltins();  // no key is queued: a question here would abort the test
    EXPECT_EQ(passOn, 1);
    EXPECT_EQ(currentCommand, "del *.bak");
}

Text onOff(int value) { return value == 1 ? "ON" : "OFF"; }

// The settings block for colours captured from a blinking cell: a background
// of 8-15 is shown as captured. Every cell of the block's rows is checked.
TEST_F(BuiltinTest, SettingsBlockCellByCell) {
    setColours(16 + 14, 1);  // 14 on 1, blinking: attribute 158
    moveCursor(24, 1);
    writeText("x");
    moveCursor(24, 1);
    captureColours();
    ASSERT_EQ(ShellSettings.foreground, 14);
    ASSERT_EQ(ShellSettings.background, 9);
    const int shownAttribute = 16 * (9 % 8) + 14;

    // Between them the two patterns tell every pair of switches apart.
    const Switches patterns[] = {{0, 1, 0, 1}, {0, 0, 1, 1}};
    for (const Switches& s : patterns) {
        SCOPED_TRACE(::testing::PrintToString(s));
        setSwitches(s);
        takeLine("/set");
        handleBuiltins();

        EXPECT_EQ(passOn, 0);
        EXPECT_EQ(switchesNow(), s);
        EXPECT_EQ(cursorRow(), 24);
        EXPECT_EQ(cursorColumn(), 1);
        const Text rows[] = {
            "Current Settings:",
            "",
            "  Path Display - " + onOff(s.path),
            "  Auto ClrScrn - " + onOff(s.clear),
            "  Date & Time  - " + onOff(s.time),
            "  Del Confirm  - " + onOff(s.del),
            "  Screen Color - 14  9 ",
            "",
            "",
        };
        for (int i = 0; i < 9; ++i) {
            const int row = 16 + i;
            EXPECT_EQ(screenRowText(row), padded(rows[i])) << "row " << row;
            for (int column = 1; column <= screenColumns; ++column)
                EXPECT_EQ(readScreenAttribute(row, column), shownAttribute) << "row " << row << " column " << column;
        }
    }
    // The first block stands right above the second, the old row 24 above both.
    EXPECT_EQ(screenRowText(7), padded("Current Settings:"));
    EXPECT_EQ(screenRowText(6), padded("x"));
    EXPECT_EQ(readScreenAttribute(6, 1), 158);
    EXPECT_EQ(screenRowText(5), spaces(80));
}

TEST(OnOffText, ZeroIsOffAnythingElseOn) {
    EXPECT_EQ(onOffText("x: ", 0), "x: OFF");
    EXPECT_EQ(onOffText("x: ", 1), "x: ON");
    EXPECT_EQ(onOffText("", -1), "ON");
}

// The question before a deleting line, answered through the real editor.
// keys: one key a byte, '\r' Enter, '\x1b' Esc, '\x7f' standing for Del.
struct ConfirmCase {
    const char* name;
    Text line;
    int insert;
    Text keys;
    int passOn;
    Text command;
    Text field;  // what the answer field shows at the end
};

const ConfirmCase confirmCases[] = {
    {"capital Y runs", "del *.*", 0, "Y\r", 1, "del *.*", "Y"},
    {"small y runs", "DEL *.*", 0, "y\r", 1, "DEL *.*", "y"},
    {"N refuses", "del *.*", 0, "N\r", 0, "del *.*", "N"},
    {"Enter alone refuses", "del *.*", 0, "\r", 0, "del *.*", "N"},
    {"Esc then Enter refuses", "del *.*", 0, "\x1b\r", 0, "del *.*", ""},
    {"Esc twice refuses", "del *.*", 0, "\x1b\x1b", 0, "del *.*", ""},
    {"y inserted before N refuses", "del *.*", 1, "y\r", 0, "del *.*", "yN"},
    {"Del then y in insert mode runs", "del *.*", 1, "\x7fy\r", 1, "del *.*", "y"},
    {"other letter refuses", "del *.*", 0, "j\r", 0, "del *.*", "j"},
    {"del inside a word asks", "undel x", 0, "y\r", 1, "undel x", "y"},
    {"del as an argument asks", "echo Del me", 0, "n\r", 0, "echo Del me", "n"},
    {"refused line with bang keeps its text", "del a!", 0, "n\r", 0, "del a!", "n"},
    {"confirmed line with bang goes to bangrun", "del a!", 0, "y\r", 1, "BANGRUN del a!", "y"},
};

void PrintTo(const ConfirmCase& c, std::ostream* out) { *out << c.name; }

class ConfirmTest : public BuiltinTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(ConfirmTest, OnlyASingleYRuns) {
    const ConfirmCase& c = GetParam();
    insertMode = static_cast<std::int16_t>(c.insert);
    moveCursor(24, 1);
    writeText("log line");
    moveCursor(24, 1);
    for (char key : c.keys) queueTestKey(key == '\x7f' ? Text("\0S", 2) : Text(1, key));
    takeLine(c.line);

    handleBuiltins();

    EXPECT_EQ(passOn, c.passOn);
    EXPECT_EQ(currentCommand, c.command);
    EXPECT_EQ(screenRowText(23), padded("log line"));
    EXPECT_EQ(screenRowText(24), padded("Are you sure? (Y/N) " + c.field));
    EXPECT_EQ(cursorRow(), 24);
    EXPECT_EQ(cursorColumn(), 21);
    EXPECT_EQ(switchesNow(), defaults);
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfirmTest, ::testing::ValuesIn(confirmCases),
                         [](const ::testing::TestParamInfo<ConfirmCase>& info) {
                             return testName(info.param.name);
                         });

// The answer is typed: a paste waiting with the line (its next line, or a
// pasted Y) is no answer and waits whole for the next prompt.
struct PastedAnswerCase {
    const char* name;
    std::string input;  // terminal bytes, the paste in its markers
    int passOn;
    Text left;  // the keys still waiting afterwards
};

const PastedAnswerCase pastedAnswerCases[] = {
    {"a pasted Y is no answer", "\x1b[200~Y\r\x1b[201~N\r", 0, "Y\r"},
    {"a pasted line is no answer", "\x1b[200~echo SECOND\r\x1b[201~y\r", 1, "echo SECOND\r"},
    {"typed before the paste", "y\r\x1b[200~n\r\x1b[201~", 1, "n\r"},
};

void PrintTo(const PastedAnswerCase& c, std::ostream* out) { *out << c.name; }

class PastedAnswerTest : public BuiltinTest, public ::testing::WithParamInterface<PastedAnswerCase> {};

TEST_P(PastedAnswerTest, OnlyTypedKeysAnswer) {
    const PastedAnswerCase& c = GetParam();
    queueTestInput(c.input);
    takeLine("rm victim; echo del 1");

    handleBuiltins();

    EXPECT_EQ(passOn, c.passOn);
    Text left;
    while (keyWaiting()) left += pollKey();
    EXPECT_EQ(left, c.left);
}

INSTANTIATE_TEST_SUITE_P(Answers, PastedAnswerTest, ::testing::ValuesIn(pastedAnswerCases),
                         [](const ::testing::TestParamInfo<PastedAnswerCase>& info) {
                             return testName(info.param.name);
                         });

// The exit words leave the shell at once, through its exit sequence.
class ExitWordTest : public BuiltinTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExitWordTest, EndsTheProgram) {
    takeLine(GetParam());
    EXPECT_EXIT(handleBuiltins(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Words, ExitWordTest, ::testing::Values("DOFF", "dexit", "/x", "/Exit"));

// Near misses of the exit words are passed on like any command.
TEST_F(BuiltinTest, ExitWordWithSpaceIsPassedOn) {
    takeLine("/x ");
    handleBuiltins();
    EXPECT_EQ(passOn, 1);
    EXPECT_EQ(currentCommand, "/x ");
}

}  // namespace
