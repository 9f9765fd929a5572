// The command run's policy over the in-memory command channel: which keys a
// command gets and when (held keys for readers only, a line at a time for a
// line reader, signal keys at once, paste markers taken out), what comes
// back to the prompt when it ends (keys never given, keys left unread, the
// emulator's replies dropped), and its output on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/system/memory/memory_console.h"

namespace {

using Step = TestCommandStep;

class CommandRunTest : public ::testing::Test {
protected:
    void SetUp() override { openMemoryConsole(); }
};

// The keys the prompt gets next, each as pollKey returns it, with a "p" for
// a pasted one.
std::vector<std::string> keysBack() {
    std::vector<std::string> keys;
    for (Text key = pollKey(); !key.empty(); key = pollKey()) keys.push_back(cp437Bytes(key) + (lastKeyWasPasted() ? "p" : ""));
    return keys;
}

using Keys = std::vector<std::string>;

struct RunCase {
    const char* name;
    std::string typedAhead;  // decoded before the command starts
    std::vector<TestCommandStep> steps;
    std::string read;        // what the command took
    Keys back;               // what the prompt gets afterwards
};

const RunCase runCases[] = {
    {"a command that never reads gets no held keys; they come back", "ls\r",
     {{Step::Sleep, "", 1000}}, "", {"l", "s", "\r"}},
    {"a line reader takes one held line; the rest comes back", "ab\rcd\r",
     {{Step::ReadLine, ""}}, "ab\r", {"c", "d", "\r"}},
    {"a line reader takes held lines one read at a time", "ab\rcd\r",
     {{Step::ReadLine, ""}, {Step::Sleep, "", 50}, {Step::ReadLine, ""}}, "ab\rcd\r", {}},
    {"a raw reader takes every held key at once", "xyz\r",
     {{Step::ReadKeys, ""}}, "xyz\r", {}},
    {"keys typed during the run reach a reader", "",
     {{Step::Type, "hi\r"}, {Step::ReadLine, ""}}, "hi\r", {}},
    {"keys typed during the run queue behind the held ones", "a",
     {{Step::Type, "b"}, {Step::ReadKeys, ""}, {Step::Sleep, "", 10}}, "ab", {}},
    {"keys typed while nothing reads come back as they were", "",
     {{Step::Type, "q\033[A"}, {Step::Sleep, "", 500}}, "", {"q", std::string("\0H", 2)}},
    {"paste markers are taken out; the pasted line reaches the reader", "",
     {{Step::Type, "\033[200~p\r\033[201~"}, {Step::ReadLine, ""}}, "p\r", {}},
    {"a paste that is not read comes back as pasted text", "",
     {{Step::Type, "\033[200~xy\033[201~"}, {Step::Sleep, "", 500}}, "", {"xp", "yp"}},
    {"a key given to a reader that ends without it comes back", "",
     {{Step::Type, "ef"}, {Step::AwaitInput, ""}}, "", {"e", "f"}},
    {"the emulator's replies among what is left unread are dropped", "",
     {{Step::Output, "\033[6n"}, {Step::Type, "ef"}, {Step::AwaitInput, ""}}, "", {"e", "f"}},
    // Every key goes as the command's terminal sends it in the modes the
    // command has when it reads, typed ahead or typed while it runs.
    {"a key typed ahead comes in the modes set before the read", "\033[B",
     {{Step::Output, "\033[?1h"}, {Step::ReadKeys, ""}}, "\033OB", {}},
    {"a key typed while it runs comes in the modes set before the read", "",
     {{Step::Type, "\033[B"}, {Step::Output, "\033[?1h"}, {Step::ReadKeys, ""}}, "\033OB", {}},
    {"another terminal's Home comes as xterm's", "",
     {{Step::Type, "\033[1~\033[7~"}, {Step::ReadKeys, ""}}, "\033[H\033[H", {}},
    {"a lone Esc is a whole key", "", {{Step::Type, "\033"}, {Step::ReadKeys, ""}}, "\033", {}},
    {"a click reaches a command that asked for the mouse", "",
     {{Step::Output, "\033[?1000h\033[?1006h"}, {Step::Type, "\033[<0;3;4M"}, {Step::ReadKeys, ""}},
     "\033[<0;3;4M", {}},
    {"a click reaches no command that did not ask", "",
     {{Step::Type, "\033[<0;3;4Mx"}, {Step::ReadKeys, ""}}, "x", {}},
    {"a report left unread never comes back as keys", "",
     {{Step::Output, "\033[?1000h\033[?1006h\033[?1004h"}, {Step::Type, "\033[<0;3;4M\033[Iq"},
      {Step::AwaitInput, ""}}, "", {"q"}},
};

TEST_F(CommandRunTest, KeysReachTheCommandOrComeBack) {
    for (const RunCase& c : runCases) {
        openMemoryConsole();
        queueTestInput(c.typedAhead);
        setTestCommand(c.steps);
        runCommand("command");
        EXPECT_EQ(testCommandRead(), c.read) << c.name;
        EXPECT_EQ(keysBack(), c.back) << c.name;
    }
}

TEST_F(CommandRunTest, AnInterruptGoesAheadOfHeldKeysAndTheyComeBack) {
    queueTestInput("abc");
    setTestCommand({{Step::Type, "\003"}, {Step::Sleep, "", 60000}});
    runCommand("sleep 60");
    EXPECT_EQ(testCommandWritten(), "\003");
    EXPECT_EQ(keysBack(), (Keys{"a", "b", "c"}));
}

TEST_F(CommandRunTest, WithoutSignalKeysAnInterruptIsAKeyLikeAnyOther) {
    setTestCommandSignalKeys(false);
    setTestCommand({{Step::Type, "\003"}, {Step::ReadKeys, ""}});
    runCommand("editor");
    EXPECT_EQ(testCommandRead(), "\003");
}

TEST_F(CommandRunTest, OutputIsOnTheScreenWhenTheRunEnds) {
    moveCursor(5, 1);
    setTestCommand({{Step::Output, "first\r\n"}, {Step::Sleep, "", 100}, {Step::Output, "last"}});
    runCommand("two lines");
    EXPECT_EQ(screenRowText(5).substr(0, 5), "first");
    EXPECT_EQ(screenRowText(6).substr(0, 4), "last");
    EXPECT_NE(takeTestOutput().find("last"), std::string::npos);
}

}  // namespace
