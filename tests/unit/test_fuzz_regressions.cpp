// Regression tests for faults that the fuzz targets (tests/fuzz/) found: each
// case is the smallest input that showed the fault, run as the target ran it.
// A case that crashes or hangs runs in a child process, so it fails alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/system/memory/memory_console.h"

namespace {

// Command output fed to the console's emulation from row 10, column 1; the
// child exits 0 only if the emulation returned and left a sane console.
void emulateAndExit(const std::string& output) {
    alarm(30);  // a hang ends the child with SIGALRM (a busy machine may take seconds)
    openMemoryConsole();
    moveCursor(10, 1);
    beginTestEmulation();
    feedTestEmulation(output);
    endTestEmulation();
    bool sane = cursorRow() >= 1 && cursorRow() <= screenRows && cursorColumn() >= 1 &&
                cursorColumn() <= screenColumns;
    writeText("C:\\>");
    newLine();
    std::_Exit(sane ? 0 : 1);
}

struct OutputCase {
    const char* name;
    std::string output;
};

// A control sequence with more than 16 parameters: the emulator crashed
// (SIGSEGV) on the 17th. Programs print such sequences: a truecolour SGR with
// colon sub-parameters has 17.
const OutputCase manyParameters[] = {
    {"truecolour SGR", "\x1b[38:2:59:66:97;48:2:36:40:59;58:2:224:175:104;4:3mcoloured\x1b[m"},
    {"17 empty parameters", "\x1b[;;;;;;;;;;;;;;;;m"},
    {"17 private modes", "\x1b[?;;;;;;;;;;;;;;;;h"},
    // Bytes that the console turns into "?" before the emulator sees them:
    // there a "?" is a parameter byte, so the sequence goes on.
    {"a byte that is no UTF-8", "\x1b[\xff;;;;;;;;;;;;;;;;m"},
    {"a broken UTF-8 character", "\x1b[\xc3;;;;;;;;;;;;;;;;m"},
    {"a character with no CP437 code", "\x1b[\xe2\x82\xac;;;;;;;;;;;;;;;;m"},
    // A control code inside the sequence is acted on, and the sequence goes on.
    {"a control code between Esc and [", std::string("\x1b\x00[;;;;;;;;;;;;;;;;;;;m", 23)},
    {"a control code among the parameters", "\x1b[;;;;;;;;\r;;;;;;;;;m"},
    {"a carriage return between Esc and [", "\x1b\r[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17H"},
    // Nor do intermediate characters (space to "/") between Esc and "[" end it.
    {"an intermediate after the Esc", "\x1b+[;;;;;;;;;;;;;;;;m"},
    {"three intermediates after the Esc", "\x1b (#[::::::::::::::::m"},
};

// CSI b (repeat the last character) before any character was printed: the
// emulator looped for ever, so the shell hung with the command's output.
const OutputCase repeatWithoutCharacter[] = {
    {"first output", "\x1b[b"},
    {"after a colour", "\x1b[31m\x1b[5b"},
};

}  // namespace

TEST(FuzzRegressionsDeathTest, ControlSequenceWithManyParametersLeavesTheConsoleRunning) {
    for (const OutputCase& c : manyParameters) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(emulateAndExit(c.output), ::testing::ExitedWithCode(0), "");
    }
}

TEST(FuzzRegressionsDeathTest, RepeatBeforeAnyCharacterDoesNotHang) {
    for (const OutputCase& c : repeatWithoutCharacter) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(emulateAndExit(c.output), ::testing::ExitedWithCode(0), "");
    }
}

// An escape sequence cut short by a new Esc: the filter passed the bytes it
// held of it on without their end, so the emulator stayed inside it while the
// filter went on past it, and the text after a dropped repeat became the
// emulator's parameters (a long run of digits then overflowed its number).
TEST(FuzzRegressions, ASequenceCutShortByAnEscLeavesTheEmulatorWhereTheFilterIs) {
    openMemoryConsole();
    moveCursor(10, 1);
    beginTestEmulation();
    feedTestEmulation("\x1b[;;;;\x1b[\x01" "b12");
    endTestEmulation();
    EXPECT_EQ(readScreenCharacter(10, 1), '1');
    EXPECT_EQ(readScreenCharacter(10, 2), '2');
}
