// The text type: CP437 literals read as their codes, characters beyond CP437
// as codes of their own; the conversions from and to UTF-8 (exact both ways,
// malformed input refused); the text operations on lines holding both.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/keys/cp437.h"
#include "console/system/memory/memory_console.h"

namespace {

Text beyond(char32_t character) { return Text(1, firstCodeBeyondCp437 + character); }

TEST(TextType, LiteralsAreCp437CodesOnePerCharacter) {
    const Text prompt = "\xCD\xCD> ";
    ASSERT_EQ(textLength(prompt), 4);
    EXPECT_EQ(charCode(prompt), 0xCD);
    EXPECT_EQ(charCode(midPart(prompt, 3)), '>');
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
        ASSERT_EQ(text.size(), 1u) << c.what;
        EXPECT_EQ(text[0], c.code) << c.what;
        EXPECT_EQ(textToUtf8(text), c.utf8) << c.what;
        EXPECT_EQ(charCode(charFromCode(static_cast<int>(c.code))), static_cast<int>(c.code)) << c.what;
    }
}

TEST(TextType, MalformedUtf8IsRefused) {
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
        EXPECT_FALSE(textFromUtf8(bytes, text)) << textToUtf8(Text(bytes));
    }
}

TEST(TextType, ALineRoundTripsExactly) {
    const std::string line = "rm -v \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82* caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt\t!";
    Text text;
    ASSERT_TRUE(textFromUtf8(line, text));
    EXPECT_EQ(textLength(text), 6 + 7 + 5 + 7 + 2);
    EXPECT_EQ(textToUtf8(text), line);
}

TEST(TextType, OperationsCountCharactersNotBytes) {
    Text line = "cd " + beyond(0x41F) + beyond(0x440) + "*";
    EXPECT_EQ(textLength(line), 6);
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
    EXPECT_EQ(screenRowText(4).substr(0, 10), "\"a\" ? ? A|");
    EXPECT_EQ(cursorColumn(), 11);
}

}  // namespace
