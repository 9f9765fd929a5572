// Pasted text in the line editor over the in-memory console: a pasted line
// goes in as typed and its line end is Enter; one that does not fit the field
// is refused whole with one beep, the field back as it was and the rest of the
// paste dropped; the rest of a paste waits for the next line.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"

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
