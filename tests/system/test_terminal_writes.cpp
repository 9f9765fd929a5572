// The host terminal's writes: what the console sends is on the terminal
// before zerak blocks in its wait, and on a way out by a signal what was
// gathered comes whole, before the way out's bytes.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "console/system/posix/posix.h"
#include "console/system/system.h"

namespace {

struct Child {
    pid_t pid = -1;
    int master = -1;
};

// Reads from the master until `wanted` has come or 20 s pass.
std::string readUntil(int master, const std::string& wanted, std::string& seen) {
    for (int waited = 0; seen.find(wanted) == std::string::npos && waited < 20000; waited += 50) {
        struct pollfd readable = {master, POLLIN, 0};
        if (poll(&readable, 1, 50) <= 0) continue;
        char bytes[4096];
        ssize_t n = read(master, bytes, sizeof bytes);
        if (n <= 0) break;
        seen.append(bytes, static_cast<size_t>(n));
    }
    return seen;
}

// In the child: the terminal taken over with `opening`, and "<way out>" as
// the bytes that give it back.
void takeTerminalWithWayOut(const char* opening) {
    TerminalFacts facts;
    if (!describeTerminal(TerminalKind::Host, facts)) _exit(3);
    TerminalRestore restore;
    const char way[] = "<way out>";
    std::memcpy(restore.belowScreen, way, sizeof way - 1);
    restore.belowScreenLength = sizeof way - 1;
    prepareTerminalRestore(restore);
    if (!takeTerminalOver(TerminalKind::Host, opening)) _exit(4);
}

// The terminal taken over in a child on a fresh pseudo-terminal; the child
// sends `sent`, then blocks in the one wait until a signal ends it.
Child startTerminalChild(const std::string& sent) {
    Child child;
    struct winsize size = {25, 80, 0, 0};
    child.pid = forkpty(&child.master, nullptr, nullptr, &size);
    if (child.pid != 0) return child;
    takeTerminalWithWayOut("<opening>");
    sendToTerminal(sent);
    sendToTerminal("<second>");
    for (;;) waitForEvents(-1, -1, 0, false);
}

TEST(TerminalWritesTest, WhatIsSentIsOnTheTerminalBeforeTheWaitAndBeforeTheWayOut) {
    const std::string sizes[] = {"<first>", std::string(terminalGatheredSize - 20, 'x') + "<end of long>",
                                 std::string(terminalGatheredSize * 2, 'y') + "<end of longer>"};
    for (const std::string& sent : sizes) {
        Child child = startTerminalChild(sent);
        ASSERT_GT(child.pid, 0);
        std::string seen;
        readUntil(child.master, "<second>", seen);
        // The child blocks in its wait now: everything it sent is there, in order.
        EXPECT_EQ(seen, "<opening>" + sent + "<second>") << sent.size();
        kill(child.pid, SIGTERM);
        readUntil(child.master, "<way out>", seen);
        EXPECT_EQ(seen, "<opening>" + sent + "<second><way out>") << sent.size();
        int status = 0;
        waitpid(child.pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
        close(child.master);
    }
}

// A signal that ends zerak while bytes are gathered and not yet written
// (zerak busy, not waiting): they come first, whole, then the way out.
TEST(TerminalWritesTest, AnEndingSignalWritesWhatWasGatheredFirst) {
    Child child;
    struct winsize size = {25, 80, 0, 0};
    child.pid = forkpty(&child.master, nullptr, nullptr, &size);
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
        takeTerminalWithWayOut("");
        sendToTerminal("<gathered>");
        raise(SIGTERM);
        _exit(5);
    }
    std::string seen;
    readUntil(child.master, "<way out>", seen);
    EXPECT_EQ(seen, "<gathered><way out>");
    int status = 0;
    waitpid(child.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    close(child.master);
}

}  // namespace
