// A process's facts as Linux tells them in /proc/PID/stat: the fields after
// the last ")" of a name that may hold anything, and zerak's own read live.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console/system/posix/linux_processes.h"

namespace {

// Fields 4 (ppid) to 22 (start time) after "pid (name) state".
std::string statLine(const std::string& name, char state) {
    return "4242 (" + name + ") " + state + " 17 4242 4200 34816 4242 4194560 100 0 0 0 5 3 0 0 20 0 1 0 987654 "
           "12345678 345 18446744073709551615\n";
}

struct StatCase {
    std::string text;
    bool whole;
    char state;
};

TEST(LinuxProcessesTest, TheStatFieldsAreReadAfterTheName) {
    const StatCase cases[] = {
        {statLine("zcmd", 'S'), true, 'S'},
        {statLine("odd) (name", 'T'), true, 'T'},   // a ")" inside the name
        {statLine("with spaces", 'R'), true, 'R'},
        {"4242 (cut) S 17 4242", false, 0},          // not whole
        {"no name here", false, 0},
    };
    for (const StatCase& c : cases) {
        ProcessFacts facts;
        ASSERT_EQ(parseProcessStat(c.text.c_str(), facts), c.whole) << c.text;
        if (!c.whole) continue;
        EXPECT_EQ(facts.state, c.state);
        EXPECT_EQ(facts.parent, 17);
        EXPECT_EQ(facts.processGroup, 4242);
        EXPECT_EQ(facts.session, 4200);
        EXPECT_EQ(facts.startTicks, 987654u);
    }
}

TEST(LinuxProcessesTest, ANegativeFieldReadsAsZero) {
    ProcessFacts facts;
    std::string text = "1 (x) S -1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 55 0 0\n";
    ASSERT_TRUE(parseProcessStat(text.c_str(), facts));
    EXPECT_EQ(facts.parent, 0);
    EXPECT_EQ(facts.startTicks, 55u);
}

TEST(LinuxProcessesTest, ZeraksOwnProcessIsRead) {
    ProcessFacts facts;
    ASSERT_TRUE(readProcessFacts(getpid(), facts));
    EXPECT_EQ(facts.pid, getpid());
    EXPECT_EQ(facts.parent, getppid());
    EXPECT_EQ(facts.processGroup, getpgrp());
    EXPECT_EQ(facts.session, getsid(0));
    EXPECT_EQ(facts.state, 'R');
    EXPECT_LE(facts.startTicks, ticksSinceBoot());
}

}  // namespace
