// Tests of the line editor over the in-memory console: key scripts in the
// command field and the one-cell confirmation field, the limits and beeps,
// recall, long lines past column 80, insert mode carried between calls, and
// the bytes a typed character costs.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"
#include "tests/unit/key_script.h"
#include "shell/shell.h"

namespace {

const Text commandPrompt = "\xcd\xcd> ";            // field from column 5
const Text confirmQuestion = "Are you sure? (Y/N) ";  // field at column 21
const Text row24Marker = "row 24 must stay as it is";

void useHistory(const std::vector<Text>& lines) {
    for (Text& slot : CommandHistory) slot.clear();
    historyCount = 0;
    historyPosition = 1;
    for (const Text& line : lines) addToHistory(line);
}

// Screen as the callers leave it: something on row 24, the prompt on row 25.
void drawPrompt(const Text& prompt) {
    moveCursor(24, 1);
    writeText(row24Marker);
    moveCursor(25, 1);
    writeText(spaces(80));
    moveCursor(25, 1);
    writeText(prompt);
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        openMemoryConsole();
        insertMode = 0;
        liveClock = 0;
        useHistory({});
    }
};

struct EditCase {
    const char* name;
    const Text& prompt;
    Text initialText;
    int maxLength;
    int startPosition;
    int mode;  // insertMode at the call
    std::vector<Text> history;
    Text script;
    Text expected;
    int column;  // of the cursor on row 25 at return
    int beeps;
    const char* shown = nullptr;  // what the field shows at the end, when not the result
};

const Text x70(70, 'x');
const Text x69Z = Text(69, 'x') + "Z";
const Text long100 = "echo " + Text(95, '-');

const EditCase editCases[] = {
    // Plain typing and the escape marker.
    {"Enter at once", commandPrompt, "", 70, 0, 0, {}, "{Enter}", "", 5, 0},
    {"typed text", commandPrompt, "", 70, 0, 0, {}, "dir a:{Enter}", "dir a:", 11, 0},
    {"Esc empties then cancels", commandPrompt, "", 70, 0, 0, {}, "abc{Esc}{Esc}", "_ESC_", 5, 0, ""},
    {"Esc empties and typing goes on", commandPrompt, "", 70, 0, 0, {}, "abc{Esc}d{Enter}", "d", 6, 0},
    {"_ESC_ typed as text", commandPrompt, "", 70, 0, 0, {}, "_ESC_{Enter}", "_ESC_", 10, 0},
    {"127 and 255 are printable", commandPrompt, "", 70, 0, 0, {}, "\x7f\xff{Enter}", "\x7f\xff", 7, 0},
    {"other keys ignored", commandPrompt, "", 70, 0, 0, {}, "a{Tab}{F1}{PgUp}b{Enter}", "ab", 7, 0},
    // A character the screen cannot hold beeps, each one, and moves nothing.
    {"unholdable characters refused", commandPrompt, "", 70, 0, 0, {}, "echo f{Unholdable}{Unholdable}x{Enter}",
     "echo fx", 12, 2},
    {"unholdable refused in insert mode", commandPrompt, "", 70, 0, 1, {}, "ab{Left}{Unholdable}{Enter}", "ab",
     6, 1},
    {"unholdable refused in the confirmation", confirmQuestion, "N", 1, 1, 0, {}, "{Unholdable}{Enter}", "N", 21,
     1},

    // The field limits in both modes.
    {"overwrite holds the last cell", commandPrompt, "", 70, 0, 0, {}, Text(69, 'a') + "bcdef{Enter}",
     Text(69, 'a') + "f", 74, 0},
    {"insert reaches 71 then beeps", commandPrompt, x69Z, 70, 70, 1, {}, "yq{Enter}", Text(69, 'x') + "yZ", 74,
     1},
    {"start lowered to the field width", commandPrompt, x70, 70, 0, 0, {}, "{Enter}", x70, 74, 0},
    {"End past the field appends a 71st", commandPrompt, x70, 70, 0, 0, {}, "{End}!?{Enter}", x70 + "!", 75, 1},
    {"End past the field in insert mode", commandPrompt, x70, 70, 0, 1, {}, "{End}!?{Enter}", x70 + "!", 75, 1},

    // Moving.
    {"Right stops after the end", commandPrompt, "", 70, 0, 0, {}, "abc{Home}{Right}{Right}{Right}{Right}{Enter}",
     "abc", 8, 0},
    {"Right stops at the field width", commandPrompt, "abcdef", 3, 1, 0, {}, "{Right}{Right}{Right}{Enter}",
     "abcdef", 7, 0},
    {"Left stops at 1", commandPrompt, "", 70, 0, 0, {}, "ab{Left}{Left}{Left}X{Enter}", "Xb", 6, 0},
    {"Home and End", commandPrompt, "", 70, 0, 0, {}, "abc{Home}X{End}Y{Enter}", "XbcY", 9, 0},
    {"insert in the middle", commandPrompt, "", 70, 0, 1, {}, "ac{Left}b{Enter}", "abc", 7, 0},
    {"Ins switches to insert", commandPrompt, "", 70, 0, 0, {}, "ab{Home}{Ins}X{Enter}", "Xab", 6, 0},
    {"Ins twice is overwrite", commandPrompt, "", 70, 0, 0, {}, "ab{Home}{Ins}{Ins}X{Enter}", "Xb", 6, 0},

    // Deleting.
    {"Backspace at 1 deletes forwards", commandPrompt, "abc", 70, 1, 0, {}, "{BS}{Enter}", "bc", 5, 0},
    {"Backspace at 1 of empty beeps", commandPrompt, "", 70, 0, 0, {}, "{BS}{Enter}", "", 5, 1},
    {"Backspace removes before the cursor", commandPrompt, "", 70, 0, 0, {}, "abc{Left}{BS}{Enter}", "ac", 6, 0},
    {"Del after the end beeps", commandPrompt, "", 70, 0, 0, {}, "abc{Del}{Enter}", "abc", 8, 1},
    {"Del on the last character", commandPrompt, "", 70, 0, 0, {}, "abc{Left}{Del}{Enter}", "ab", 7, 0},
    {"Del on the first character", commandPrompt, "", 70, 0, 0, {}, "abc{Home}{Del}{Enter}", "bc", 5, 0},

    // The delete confirmation's one-cell field.
    {"confirm Enter at once", confirmQuestion, "N", 1, 1, 0, {}, "{Enter}", "N", 21, 0},
    {"confirm overwrite y", confirmQuestion, "N", 1, 1, 0, {}, "y{Enter}", "y", 21, 0},
    {"confirm overwrite keeps replacing", confirmQuestion, "N", 1, 1, 0, {}, "yz{Enter}", "z", 21, 0},
    {"confirm insert y", confirmQuestion, "N", 1, 1, 1, {}, "y{Enter}", "yN", 21, 0},
    {"confirm insert then beeps", confirmQuestion, "N", 1, 1, 1, {}, "yz{Enter}", "yN", 21, 1},
    {"confirm Del y overwrite", confirmQuestion, "N", 1, 1, 0, {}, "{Del}y{Enter}", "y", 21, 0},
    {"confirm Del y insert", confirmQuestion, "N", 1, 1, 1, {}, "{Del}y{Enter}", "y", 21, 0},
    {"confirm recall", confirmQuestion, "N", 1, 1, 0, {"del *.*"}, "{Up}{Enter}", "del *.*", 28, 0},

    // Recall.
    {"Up on empty history", commandPrompt, "", 70, 0, 0, {}, "abc{Up}{Enter}", "", 5, 0},
    {"Down on empty history", commandPrompt, "", 70, 0, 0, {}, "abc{Down}{Enter}", "", 5, 0},
    {"F3 on empty history", commandPrompt, "", 70, 0, 0, {}, "abc{F3}{Enter}", "", 5, 0},
    {"one line Up", commandPrompt, "", 70, 0, 0, {"dir"}, "{Up}{Enter}", "dir", 8, 0},
    {"one line Down", commandPrompt, "", 70, 0, 0, {"dir"}, "{Down}{Enter}", "dir", 8, 0},
    {"one line F3", commandPrompt, "", 70, 0, 0, {"dir"}, "{F3}{Enter}", "dir", 8, 0},
    {"one line every way", commandPrompt, "", 70, 0, 0, {"dir"}, "{Up}{Up}{Down}{F3}{Enter}", "dir", 8, 0},
    {"Up gives the newest", commandPrompt, "", 70, 0, 0, {"A", "B", "C"}, "{Up}{Enter}", "C", 6, 0},
    {"Up Up", commandPrompt, "", 70, 0, 0, {"A", "B", "C"}, "{Up}{Up}{Enter}", "B", 6, 0},
    {"F3 after Up Up", commandPrompt, "", 70, 0, 0, {"A", "B", "C"}, "{Up}{Up}{F3}{Enter}", "C", 6, 0},
    {"Up after F3", commandPrompt, "", 70, 0, 0, {"A", "B", "C"}, "{Up}{Up}{F3}{Up}{Enter}", "B", 6, 0},
    {"Down wraps to the oldest", commandPrompt, "", 70, 0, 0, {"A", "B", "C"}, "{Down}{Enter}", "A", 6, 0},
    {"Up wraps to the newest", commandPrompt, "", 70, 0, 0, {"A", "B", "C"}, "{Up}{Up}{Up}{Up}{Enter}", "C", 6,
     0},
    {"recalled line edited", commandPrompt, "", 70, 0, 0, {"dir"}, "{Up}{BS}x{Enter}", "dix", 8, 0},

    // Recalled lines longer than the field: the cursor never passes column 80.
    {"long recall", commandPrompt, "", 70, 0, 0, {long100}, "{Up}{Enter}", long100, 80, 0},
    {"long recall Home", commandPrompt, "", 70, 0, 0, {long100}, "{Up}{Home}{Enter}", long100, 5, 0},
    {"long recall refuses typing", commandPrompt, "", 70, 0, 0, {long100}, "{Up}x{Enter}", long100, 80, 1},
    {"long recall then Esc", commandPrompt, "", 70, 0, 0, {long100}, "{Up}{Esc}{Enter}", "", 5, 0},
    {"long recall into confirm", confirmQuestion, "N", 1, 1, 0, {x70}, "{Up}{Enter}", x70, 80, 0},
    {"long recall into confirm Ins", confirmQuestion, "N", 1, 1, 0, {x70}, "{Up}{Ins}{Enter}", x70, 80, 0},
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class EditScriptTest : public EditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditScriptTest, ReturnsTextCursorAndBeeps) {
    const EditCase& c = GetParam();
    useHistory(c.history);
    insertMode = static_cast<std::int16_t>(c.mode);
    drawPrompt(c.prompt);
    for (const Text& key : keysOf(c.script)) queueTestKey(key);
    setTestIdleHook(scriptRanOut);
    const int beepsBefore = testBeepCount();

    EXPECT_EQ(editLine(c.initialText, c.maxLength, c.startPosition), c.expected);
    EXPECT_EQ(cursorRow(), 25);
    EXPECT_EQ(cursorColumn(), c.column);
    EXPECT_EQ(testBeepCount() - beepsBefore, c.beeps);
    EXPECT_TRUE(cursorIsVisible());

    // Nothing scrolled, the prompt stands, and a field that fits on the
    // row shows the text with nothing stale after it.
    EXPECT_EQ(screenRowText(24), row24Marker + spaces(80 - textLength(row24Marker)));
    const Text row25 = screenRowText(25);
    const int fieldColumn = textLength(c.prompt) + 1;
    EXPECT_EQ(row25.substr(0, fieldColumn - 1), c.prompt);
    const Text shown = c.shown ? Text(c.shown) : c.expected;
    if (fieldColumn + textLength(shown) <= 81) {
        EXPECT_EQ(row25.substr(fieldColumn - 1), shown + spaces(81 - fieldColumn - textLength(shown)));
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, EditScriptTest, ::testing::ValuesIn(editCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// ---- Screens that the table does not show ------------------------------------------

std::vector<Text> scriptKeys;
size_t nextKey = 0;
std::vector<Text> row25Seen;
std::vector<int> cursorColumnSeen;
std::vector<int> shapeStartSeen;

// Before each key: what row 25 and the cursor look like; then the next key.
void recordAndType() {
    row25Seen.push_back(screenRowText(25));
    cursorColumnSeen.push_back(cursorColumn());
    shapeStartSeen.push_back(cursorShapeStart());
    if (nextKey < scriptKeys.size()) queueTestKey(scriptKeys[nextKey++]);
    else scriptRanOut();
}

void typeStepByStep(const Text& script) {
    scriptKeys = keysOf(script);
    nextKey = 0;
    row25Seen.clear();
    cursorColumnSeen.clear();
    shapeStartSeen.clear();
    setTestIdleHook(recordAndType);
}

TEST_F(EditorTest, LongLineSlidesSoTheCursorStaysOnScreen) {
    const Text line = "copy " + Text(40, 'a') + " " + Text(40, 'b') + " c:";  // 89 characters
    useHistory({line});
    drawPrompt(commandPrompt);
    typeStepByStep("{Up}{Home}{End}{Left}{Esc}{Enter}");
    EXPECT_EQ(editLine("", 70, 0), "");
    ASSERT_EQ(row25Seen.size(), 6u);
    const Text prompt = commandPrompt;
    // After Up and after End: the tail shows, and the cursor stands in
    // column 80 just after the last character.
    const Text tail = prompt + line.substr(line.size() - 75) + " ";
    EXPECT_EQ(row25Seen[1], tail);
    EXPECT_EQ(cursorColumnSeen[1], 80);
    EXPECT_EQ(row25Seen[3], tail);
    // Home: the line from its start, cut at column 80.
    EXPECT_EQ(row25Seen[2], prompt + line.substr(0, 76));
    EXPECT_EQ(cursorColumnSeen[2], 5);
    // Left from the end: the cursor stays in column 80, on the last character.
    EXPECT_EQ(row25Seen[4], prompt + line.substr(line.size() - 76));
    EXPECT_EQ(cursorColumnSeen[4], 80);
    // Esc: the whole row behind the prompt is blank again.
    EXPECT_EQ(row25Seen[5], prompt + spaces(76));
    EXPECT_EQ(cursorColumnSeen[5], 5);
    EXPECT_EQ(screenRowText(24), row24Marker + spaces(80 - textLength(row24Marker)));
}

TEST_F(EditorTest, ConfirmationFieldNeverWritesOverTheQuestion) {
    useHistory({"dir", Text(75, 'y')});
    drawPrompt(confirmQuestion);
    typeStepByStep("{Up}{Up}{Esc}{Enter}");
    EXPECT_EQ(editLine("N", 1, 1), "");
    ASSERT_EQ(row25Seen.size(), 4u);
    EXPECT_EQ(row25Seen[0], confirmQuestion + "N" + spaces(59));
    EXPECT_EQ(row25Seen[1], confirmQuestion + Text(59, 'y') + " ");
    EXPECT_EQ(cursorColumnSeen[1], 80);
    // The shorter line leaves nothing of the longer one behind.
    EXPECT_EQ(row25Seen[2], confirmQuestion + "dir" + spaces(57));
    EXPECT_EQ(cursorColumnSeen[2], 24);
    EXPECT_EQ(row25Seen[3], confirmQuestion + spaces(60));
    EXPECT_EQ(cursorColumnSeen[3], 21);
}

TEST_F(EditorTest, InsertModeCarriesOverWithItsCursorShape) {
    drawPrompt(commandPrompt);
    typeStepByStep("a{Ins}b{Enter}");
    EXPECT_EQ(editLine("", 70, 0), "ab");
    EXPECT_EQ(insertMode, 1);
    EXPECT_EQ(shapeStartSeen, (std::vector<int>{6, 6, 0, 0}));
    EXPECT_EQ(cursorShapeStart(), 0);
    EXPECT_EQ(cursorShapeStop(), 7);

    // The delete confirmation that follows starts in insert mode.
    drawPrompt(confirmQuestion);
    typeStepByStep("y{Ins}{Enter}");
    EXPECT_EQ(editLine("N", 1, 1), "yN");
    EXPECT_EQ(shapeStartSeen, (std::vector<int>{0, 0, 6}));
    EXPECT_EQ(insertMode, 0);
    EXPECT_EQ(cursorShapeStart(), 6);
}

std::string outputWhileTypingX;

void typeXAfterDir() {
    if (nextKey == 0) {
        takeTestOutput();  // what drawing "dir" cost
        queueTestKey("x");
    } else if (nextKey == 1) {
        outputWhileTypingX = takeTestOutput();
        queueTestKey("\r");
    } else {
        scriptRanOut();
    }
    ++nextKey;
}

TEST_F(EditorTest, TypingAtTheEndSendsOnlyTheNewCell) {
    drawPrompt(commandPrompt);
    for (char ch : Text("dir")) queueTestKey(Text(1, ch));
    nextKey = 0;
    outputWhileTypingX.clear();
    setTestIdleHook(typeXAfterDir);
    EXPECT_EQ(editLine("", 70, 0), "dirx");
    EXPECT_NE(outputWhileTypingX.find('x'), std::string::npos);
    // The new cell and a few cursor moves, not a repaint of the 70-cell field.
    EXPECT_LT(outputWhileTypingX.size(), 40u) << outputWhileTypingX;
}

}  // namespace

// ---- Keys typed on a terminal too small for the console ------------------------------

// While the terminal is too small, the keys wait, not one of them taken by the
// field of the smallest console; once the terminal has room they go to the
// field at the width it has then.
const Text line44 = "echo " + Text(39, 'w');

struct HeldKeysCase {
    const char* name;
    int rows, columns;  // the terminal's size once it grows again
    const char* typed;  // typed while too small, after a line of 44 characters
    Text expected;
    int beeps;
};

HeldKeysCase growing;
int idleWaitsWhileSmall = 0;
bool keyTakenWhileSmall = false;

void growTerminalOnce() {
    if (idleWaitsWhileSmall++ > 0) return scriptRanOut();
    // Nothing typed reached the field while the terminal was too small.
    keyTakenWhileSmall = screenRowText(screenRows).find(Text("MORE")) != Text::npos;
    setTestTerminalSize(growing.rows, growing.columns);
}

const HeldKeysCase heldKeysCases[] = {
    {"back to 80x25", 25, 80, " MORE", line44 + " MORE", 0},
    {"to 60x20, a field of 50", 20, 60, " MORE", line44 + " MORE", 0},
    {"to 40x10, a field of 30: refused there", 10, 40, " MORE", line44, 1},
    {"keys that edit", 25, 80, "{BS}{BS}{Home}{Del}{Del}{Del}{Del}{Del}{End}!", Text(37, 'w') + "!", 0},
};

void PrintTo(const HeldKeysCase& c, std::ostream* out) { *out << c.name; }

class HeldKeysTest : public EditorTest, public ::testing::WithParamInterface<HeldKeysCase> {};

TEST_P(HeldKeysTest, WaitAndTakeTheFieldOfTheSizeGrownTo) {
    growing = GetParam();
    idleWaitsWhileSmall = 0;
    keyTakenWhileSmall = false;
    drawPrompt(commandPrompt);
    resizeMemoryConsole(8, 30);
    ASSERT_FALSE(screenShown());
    for (const Text& key : keysOf(growing.typed)) queueTestKey(key);
    queueTestKey("\r");
    setTestIdleHook(growTerminalOnce);
    const int beepsBefore = testBeepCount();

    EXPECT_EQ(editLine(line44, commandLineField, 0), growing.expected);
    EXPECT_EQ(idleWaitsWhileSmall, 1);
    EXPECT_FALSE(keyTakenWhileSmall);
    EXPECT_TRUE(screenShown());
    EXPECT_EQ(screenColumns, growing.columns);
    EXPECT_EQ(cursorRow(), growing.rows);  // the field's row followed the bottom
    EXPECT_EQ(testBeepCount() - beepsBefore > 0 ? 1 : 0, growing.beeps);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HeldKeysTest, ::testing::ValuesIn(heldKeysCases),
                         [](const ::testing::TestParamInfo<HeldKeysCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });
