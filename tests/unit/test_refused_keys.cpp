// Characters that the screen cannot hold, typed as keys: pollKey gives the
// refused key (code 0, scan code 255), which the editor refuses with a beep;
// typed ahead of a command, the command gets the bytes as they were typed.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/core.h"
#include "console/emulation/emulation.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"

namespace {

const Text refusedKey("\0\xFF", 2);

class RefusedKeyTest : public ::testing::Test {
protected:
    void SetUp() override { openMemoryConsole(); }
};

TEST_F(RefusedKeyTest, PollKeyGivesTheRefusedKeyInPlace) {
    queueTestInput("f\xC3\xB8\xE6\x97\xA5x");  // f, o slash, a wide character, x
    EXPECT_EQ(pollKey(), "f");
    EXPECT_EQ(pollKey(), refusedKey);
    EXPECT_EQ(pollKey(), refusedKey);
    EXPECT_EQ(pollKey(), "x");
    EXPECT_EQ(pollKey(), "");
}

TEST_F(RefusedKeyTest, TheEditorRefusesEachWithABeepAndShowsTheRest) {
    insertMode = 0;
    liveClock = 0;
    moveCursor(25, 1);
    writeText("==> ");
    queueTestInput("echo f\xC3\xB8\xE6\x97\xA5x\r");
    EXPECT_EQ(editLine("", 70, 0), "echo fx");
    EXPECT_EQ(testBeepCount(), 2);
    EXPECT_EQ(cursorColumn(), 12);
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
