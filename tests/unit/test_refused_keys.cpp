// Characters beyond CP437 typed as keys: pollKey gives the character, the
// editor takes it like any printable key and shows its one-cell stand-in;
// bytes that are no UTF-8 are the refused key, which the editor refuses with
// a beep; typed ahead of a command, the command gets the bytes as typed.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/internal.h"
#include "console/emulation/emulation.h"
#include "console/keys/cp437.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"

namespace {

const Text refusedKey("\0\xFF", 2);

Text beyond(char32_t character) { return Text(1, firstCodeBeyondCp437 + character); }

class RefusedKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        openMemoryConsole();
        insertMode = 0;
        liveClock = 0;
    }
};

TEST_F(RefusedKeyTest, PollKeyGivesEachCharacterAndRefusesWhatIsNoUtf8) {
    // f, o slash, a wide character, x, a byte that starts nothing, a broken
    // character before a, a C1 control.
    queueTestInput("f\xC3\xB8\xE6\x97\xA5x\xFF\xC3" "a\xC2\x85");
    EXPECT_EQ(pollKey(), "f");
    EXPECT_EQ(pollKey(), beyond(0xF8));
    EXPECT_EQ(pollKey(), beyond(0x65E5));
    EXPECT_EQ(pollKey(), "x");
    EXPECT_EQ(pollKey(), refusedKey);
    EXPECT_EQ(pollKey(), refusedKey);
    EXPECT_EQ(pollKey(), "a");
    EXPECT_EQ(pollKey(), Text("\0\xFE", 2));  // a control, no character to type
    EXPECT_EQ(pollKey(), "");
}

TEST_F(RefusedKeyTest, TheEditorTakesCharactersBeyondCp437AndShowsTheirStandIns) {
    moveCursor(25, 1);
    writeText("==> ");
    queueTestInput("rm -v \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82*");  // Привет*
    setTestIdleHook([] {
        // One cell per character: the Cyrillic letters as "?", the cursor after the "*".
        EXPECT_EQ(screenRowText(25).substr(0, 18), "==> rm -v ??????* ");
        EXPECT_EQ(cursorColumn(), 18);
        queueTestInput("\r");
    });
    Text line = editLine("", 70, 0);
    Text expected = "rm -v ";
    for (char32_t letter : {0x41F, 0x440, 0x438, 0x432, 0x435, 0x442}) expected += beyond(letter);
    EXPECT_EQ(line, expected + "*");
    EXPECT_EQ(textToUtf8(line), "rm -v \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82*");
    EXPECT_EQ(testBeepCount(), 0);
}

TEST_F(RefusedKeyTest, TheEditorRefusesBytesThatAreNoUtf8WithABeep) {
    moveCursor(25, 1);
    writeText("==> ");
    queueTestInput("ab\xFF\xE2\x98" "c\r");
    EXPECT_EQ(editLine("", 70, 0), "abc");
    EXPECT_EQ(testBeepCount(), 2);
    EXPECT_EQ(cursorColumn(), 8);
}

TEST_F(RefusedKeyTest, TypedAheadOfACommandItGoesAsTyped) {
    beginTestEmulation();
    queueTestInput("\xE6\x97\xA5\xFF");
    for (const char* typed : {"\xE6\x97\xA5", "\xFF"}) {
        ASSERT_TRUE(keyDecoder().hasKey());
        std::string out;
        appendKeyForCommand(out, keyDecoder().takeDecodedKey(), 0x7f);
        EXPECT_EQ(out, typed);
    }
    endTestEmulation();
}

}  // namespace
