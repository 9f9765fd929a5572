// The text type: CP437 literals read as their codes, characters beyond CP437
// as codes of their own; the conversions from and to UTF-8 (exact both ways,
// malformed input refused); the text operations on lines holding both.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys/cp437.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"

namespace {

// Checks a text made of codes rather than bytes: 0 to 255 are CP437, and any other character is
// firstCodeBeyondCp437 plus its Unicode number, which is what beyond builds. Conversions and text
// operations are tested on values alone; the later tests write to a memory console and read its
// cells back. In the editing cases keys are queued first, editLine takes them, and an idle hook
// checks the screen before it queues the Enter that ends the edit.
Text beyond(char32_t character) { return Text(1, firstCodeBeyondCp437 + character); }

TEST(TextType, LiteralsAreCp437CodesOnePerCharacter) {
    const Text prompt = "\xCD\xCD> ";
    ASSERT_EQ(textLength(prompt), 4);
    EXPECT_EQ(charCode(prompt), 0xCD);
    EXPECT_EQ(charCode(midPart(prompt, 3)), '>');
    // The explicit length keeps the null inside the text; a plain literal would end at it.
    EXPECT_EQ(Text("a\0b", 3).size(), 3u);
    EXPECT_EQ("BANGRUN " + Text("x"), "BANGRUN x");
    EXPECT_TRUE(Text("DEL ") != "DEL");
}

// Each character: its code in a text, and the UTF-8 it goes out as.
TEST(TextType, CharactersFromUtf8AndBack) {
    struct Case {
        const char* what;
        const char* utf8;
        TextCode code;
    };
    // CP437 also has glyphs for control codes, such as the smiley at 1 and the house at 127. Those
    // codes stay controls here, so the glyphs get codes beyond, and one code never stands for two
    // characters; the exact way back depends on that.
    const Case cases[] = {
        {"ASCII", "A", 'A'},
        {"Tab stays a control", "\t", 9},
        {"Esc stays a control", "\x1B", 27},
        {"DEL stays 127, not the house glyph", "\x7F", 127},
        {"e acute is CP437 130", "\xC3\xA9", 130},
        {"sharp s is CP437 225", "\xC3\x9F", 225},
        {"box double horizontal is CP437 205", "\xE2\x95\x90", 205},
        {"no-break space is CP437 255", "\xC2\xA0", 255},
        {"Greek beta is no sharp s", "\xCE\xB2", firstCodeBeyondCp437 + 0x3B2},
        {"smiley is no code 1", "\xE2\x98\xBA", firstCodeBeyondCp437 + 0x263A},
        {"house glyph is no 127", "\xE2\x8C\x82", firstCodeBeyondCp437 + 0x2302},
        {"A grave, Latin-1 but not CP437", "\xC3\x80", firstCodeBeyondCp437 + 0xC0},
        {"C1 control", "\xC2\x85", firstCodeBeyondCp437 + 0x85},
        {"Cyrillic Pe", "\xD0\x9F", firstCodeBeyondCp437 + 0x41F},
        {"CJK", "\xE6\x97\xA5", firstCodeBeyondCp437 + 0x65E5},
        {"emoji, four bytes", "\xF0\x9F\x98\x80", firstCodeBeyondCp437 + 0x1F600},
        {"the last character", "\xF4\x8F\xBF\xBF", lastCodeBeyondCp437},
    };
    for (const Case& c : cases) {
        Text text;
        ASSERT_TRUE(textFromUtf8(c.utf8, text)) << c.what;
        // This has to stop the test, because text[0] is read next.
        ASSERT_EQ(text.size(), 1u) << c.what;
        EXPECT_EQ(text[0], c.code) << c.what;
        EXPECT_EQ(textToUtf8(text), c.utf8) << c.what;
        EXPECT_EQ(charCode(charFromCode(static_cast<int>(c.code))), static_cast<int>(c.code)) << c.what;
    }
}

TEST(TextType, MalformedUtf8IsRefused) {
    // The last literal is split because a hex escape takes every hex digit that follows, and "a"
    // is one.
    const char* const cases[] = {
        "\x80",              // a continuation byte alone
        "\xFF",              // never in UTF-8
        "\xC0\xAF",          // overlong "/"
        "\xE0\x80\xAF",      // overlong, three bytes
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "a\xC3",             // cut at the end
        "\xE6\x97" "a",      // cut in the middle
    };
    for (const char* bytes : cases) {
        Text text;
        // Text(bytes) reads the bytes as CP437 codes, so even malformed input can be printed as
        // valid UTF-8 in the failure message.
        EXPECT_FALSE(textFromUtf8(bytes, text)) << textToUtf8(Text(bytes));
    }
}

TEST(TextType, ALineRoundTripsExactly) {
    const std::string line = "rm -v \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82* caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt\t!";
    Text text;
    ASSERT_TRUE(textFromUtf8(line, text));
    // The terms are "rm -v ", six Cyrillic letters and the star, a space and "café", a space, two
    // CJK characters and ".txt", then Tab and "!": 27 characters from 38 bytes.
    EXPECT_EQ(textLength(text), 6 + 7 + 5 + 7 + 2);
    EXPECT_EQ(textToUtf8(text), line);
}

TEST(TextType, OperationsCountCharactersNotBytes) {
    Text line = "cd " + beyond(0x41F) + beyond(0x440) + "*";
    EXPECT_EQ(textLength(line), 6);
    // Positions count from 1, and each Cyrillic letter takes one, so the star is at 6; in UTF-8
    // bytes it would be at 8.
    EXPECT_EQ(findText(1, line, "*"), 6);
    EXPECT_EQ(findText(1, line, beyond(0x440)), 5);
    EXPECT_EQ(findAnyOf(1, line, "*" + beyond(0x41F)), 4);
    EXPECT_EQ(midPart(line, 4, 2), beyond(0x41F) + beyond(0x440));
    EXPECT_EQ(rightPart(line, 2), beyond(0x440) + "*");
    EXPECT_EQ(leftPart(line, 4), "cd " + beyond(0x41F));
    // Upper case only for the CP437 letters; Cyrillic pe stays small.
    EXPECT_EQ(upperCase("del " + beyond(0x43F) + "\x82"), "DEL " + beyond(0x43F) + "\x90");
}

TEST(TextType, CharFromCodeTakesOnlyTextCodes) {
    EXPECT_TRUE(isTextCode(0));
    EXPECT_TRUE(isTextCode(255));
    EXPECT_FALSE(isTextCode(256));  // the keys that give no character
    EXPECT_FALSE(isTextCode(511));
    EXPECT_TRUE(isTextCode(firstCodeBeyondCp437));
    EXPECT_TRUE(isTextCode(lastCodeBeyondCp437));
    EXPECT_FALSE(isTextCode(static_cast<long>(lastCodeBeyondCp437) + 1));
    EXPECT_FALSE(isTextCode(-1));
}

// On the screen each character beyond CP437 takes one cell: its stand-in.
TEST(TextType, WrittenAsOneCellEach) {
    openMemoryConsole();
    moveCursor(4, 1);
    Text shown;
    ASSERT_TRUE(textFromUtf8("\xE2\x80\x9C" "a\xE2\x80\x9D \xD0\x9F \xE6\x97\xA5 \xC3\x80|", shown));
    writeText(shown);
    // Ten characters fill ten cells and leave the cursor in column 11. The CJK character, two
    // cells wide on many terminals, takes one here too.
    EXPECT_EQ(screenRowText(4).substr(0, 10), "\"a\" ? ? A|");
    EXPECT_EQ(cursorColumn(), 11);
}

}  // namespace

// ---- The editor with characters beyond CP437 ------------------------------------------

namespace {

const Text pe = beyond(0x41F);   // П, shown as "?"
const Text sun = beyond(0x65E5);  // 日, shown as "?"
const Text quote = beyond(0x201C);  // “, shown as '"'

struct EditCase {
    const char* name;
    std::vector<Text> keys;  // as pollKey gives them
    int mode;                // insertMode
    Text result;
    Text shown;              // the field's cells, from column 5
    int column;              // the cursor's column before Enter
    int beeps;
};

// These keys are a null and a letter, so the length 2 must be given or the text would be empty.
const Text keyLeft("\0K", 2), keyHome("\0G", 2), keyRight("\0M", 2), keyDel("\0S", 2), keyEnd("\0O", 2);

std::vector<Text> repeatedKey(const Text& key, int count) { return std::vector<Text>(count, key); }

std::vector<Text> joined(std::vector<Text> first, const std::vector<Text>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The field starts in column 5, so four typed characters leave the cursor in 9. Seventy fill
// columns 5 to 74; in overwrite mode the cursor then stays on 74 and the next key replaces the
// seventieth, while insert mode takes one more before it beeps.
const EditCase editCases[] = {
    {"typed in turn, one cell each", {"a", pe, "b", quote}, 0, "a" + pe + "b" + quote, "a?b\"", 9, 0},
    {"Backspace takes the character before", {"a", pe, "b", keyLeft, keyLeft, "\b"}, 0, pe + "b", "?b", 5, 0},
    {"Backspace takes a character beyond CP437", {"a", pe, "b", keyLeft, "\b"}, 0, "ab", "ab", 6, 0},
    {"overwrite replaces one character by one", {"a", "b", "c", keyHome, pe}, 0, pe + "bc", "?bc", 6, 0},
    {"overwrite a character beyond by a letter", {pe, sun, keyHome, "x"}, 0, "x" + sun, "x?", 6, 0},
    {"insert mode", {"a", "b", "c", keyHome, sun}, 1, sun + "abc", "?abc", 6, 0},
    {"Del on the character under the cursor", {"a", pe, "b", keyHome, keyRight, keyDel}, 0, "ab", "ab", 6, 0},
    {"End after characters beyond", {sun, sun, keyHome, keyEnd}, 0, sun + sun, "??", 7, 0},
    {"seventy fill the field, the next replaces the last", joined(repeatedKey(pe, 70), {sun}), 0,
     Text(69, firstCodeBeyondCp437 + 0x41F) + sun, Text(70, '?'), 74, 0},
    {"insert mode: the seventy-first goes in, the next beeps", joined(repeatedKey(pe, 71), {sun}), 1,
     Text(71, firstCodeBeyondCp437 + 0x41F), Text(71, '?'), 74, 1},
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class BeyondCp437EditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(BeyondCp437EditTest, EditsOneCharacterPerPosition) {
    const EditCase& c = GetParam();
    openMemoryConsole();
    liveClock = 0;
    // insertMode is a global shared with the other tests, hence the reset to 0 at the end.
    insertMode = static_cast<std::int16_t>(c.mode);
    moveCursor(25, 1);
    writeText("\xCD\xCD> ");
    for (const Text& key : c.keys) queueTestKey(key);
    // The hook captures nothing, so it reaches the case through a static. The assignment stands
    // apart because a static's initialiser would run for the first case only.
    static const EditCase* current;
    current = &c;
    // By the time the hook runs the queued keys are used up, so it sees the finished edit; without
    // its Enter, editLine would go on waiting.
    setTestIdleHook([] {
        EXPECT_EQ(screenRowText(25).substr(4, textLength(current->shown)), current->shown);
        EXPECT_EQ(cursorColumn(), current->column);
        queueTestKey("\r");
    });
    const int beepsBefore = testBeepCount();
    EXPECT_EQ(editLine("", 70, 0), c.result);
    EXPECT_EQ(testBeepCount() - beepsBefore, c.beeps);
    setTestIdleHook(nullptr);
    insertMode = 0;
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// two case names must differ in more than punctuation.
INSTANTIATE_TEST_SUITE_P(Keys, BeyondCp437EditTest, ::testing::ValuesIn(editCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace
