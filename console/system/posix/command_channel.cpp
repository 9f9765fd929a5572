// The command channel on POSIX: the interpreter spawned on a pseudo-terminal
// from the pool, the one wait over it, reads and writes of its master, its
// line discipline's modes, whether it waits in a read, its end, and what it
// left unread read back from the queue. Facts only: the run's policy is
// console/run/'s.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <vector>

#include "console/system/posix/command.h"
#include "console/system/posix/linux_processes.h"
#include "console/system/posix/posix.h"
#include "console/system/system.h"

namespace {

// Runs one command at a time on a pseudo-terminal and gives the run loop plain facts about it.
// startCommand takes a terminal from the pool and spawns on it; the loop then waits for events,
// moves bytes through the master and asks commandHasEnded. The slave is used to read the line
// modes and, after the end, the input left over. The functions share the single record of the
// running command, so the status, report and unread input belong to the latest start, and
// retireCommand comes last because it clears that record.
struct RunningCommand {
    CommandTerminal terminal;
    pid_t child = 0;
};

RunningCommand running;

}  // namespace

void startCommand(const CommandStart& start, const InterpreterSession& session) {
    std::vector<std::string> arguments = start.arguments;
    std::vector<std::string> variables = start.environment;
    std::vector<char*> argv, envp;
    // argv and envp point into these local copies, so the strings must stay unchanged and alive
    // until the spawn calls below have returned.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    running = RunningCommand();
    running.terminal = takeCommandTerminal(start.rows, start.columns);
    if (!start.program.empty()) {
        std::vector<std::string> words = start.programWords;
        std::vector<char*> wordPointers;
        for (std::string& word : words) wordPointers.push_back(word.data());
        wordPointers.push_back(nullptr);
        running.child = spawnProgram(running.terminal, start.program, wordPointers, envp, session.fileMask);
    }
    // A child of 0 means either that no program was named or that it did not start; both leave the
    // line to the interpreter.
    if (running.child <= 0) running.child = spawnInterpreter(running.terminal, argv, envp, session.fileMask);
    running.terminal.session = running.child;
    rememberCommandSession(running.child);
    runningCommandGroup = running.child;
    close(running.terminal.reportWrite);
    // Marked as closed because the system may give the same descriptor number to another file,
    // which a later close through this record would hit.
    running.terminal.reportWrite = -1;
}

void prepareForNextCommand() {
    closeRetiredCommandTerminal();
    prepareNextCommandTerminal();
}

void releaseLastCommand() { closeRetiredCommandTerminal(); }

RunEvents waitForRunEvents(long long timeoutMicroseconds, bool wantOutput, bool wantToWrite, bool wantKeys) {
    short events = static_cast<short>((wantOutput ? POLLIN : 0) | (wantToWrite ? POLLOUT : 0));
    Readiness ready = waitForEvents(timeoutMicroseconds, running.terminal.master, events, wantKeys);
    RunEvents run;
    run.keys = ready.terminal;
    run.output = (ready.command & POLLIN) != 0;
    run.commandWritable = (ready.command & POLLOUT) != 0;
    run.terminalWritable = ready.terminalWritable;
    run.signalled = ready.signalled;
    run.failed = ready.failed;
    return run;
}

std::size_t readTypedBytes(char* bytes, std::size_t size) {
    ssize_t n = read(terminalInputDescriptor(), bytes, size);
    if (n > 0) return static_cast<std::size_t>(n);
    // End of input or a real error means zerak's own terminal is gone, so it leaves as on a
    // hangup; an interrupted or empty read just yields 0.
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) hangUpAndLeave(SIGHUP);
    return 0;
}

long readCommandOutput(char* bytes, std::size_t size) {
    ssize_t n = read(running.terminal.master, bytes, size);
    if (n > 0) return static_cast<long>(n);
    // 0 means nothing to read yet, while -1 tells the caller that no more can be read.
    return n < 0 && errno == EAGAIN ? 0 : -1;
}

// May take only part of the bytes: the caller keeps whatever lies beyond the returned count, which
// is 0 when the terminal accepts none now.
std::size_t writeToCommand(const char* bytes, std::size_t length) {
    for (;;) {
        ssize_t n = write(running.terminal.master, bytes, length);
        if (n > 0) return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        return 0;
    }
}

bool readCommandModes(CommandModes& modes) {
    struct termios terminal{};
    if (tcgetattr(running.terminal.slave, &terminal) != 0) return false;
    modes.linesAtATime = (terminal.c_lflag & ICANON) != 0;
    modes.signalKeys = (terminal.c_lflag & ISIG) != 0;
    modes.flowControl = (terminal.c_iflag & IXON) != 0;
    modes.interrupt = terminal.c_cc[VINTR];
    modes.quit = terminal.c_cc[VQUIT];
    modes.suspend = terminal.c_cc[VSUSP];
    modes.stop = terminal.c_cc[VSTOP];
    modes.start = terminal.c_cc[VSTART];
    modes.endOfFile = terminal.c_cc[VEOF];
    // erase always holds a usable code, falling back to DEL when the key is disabled, while
    // eraseKey below keeps the terminal's own setting and is 0 outside line mode.
    modes.erase = terminal.c_cc[VERASE] == _POSIX_VDISABLE ? 0x7f : terminal.c_cc[VERASE];
    // Word erase and literal next work only with both ICANON and IEXTEN set, so they are reported
    // as 0 otherwise.
    bool editing = modes.linesAtATime, extended = editing && (terminal.c_lflag & IEXTEN) != 0;
    modes.eraseKey = editing ? terminal.c_cc[VERASE] : 0;
    modes.killKey = editing ? terminal.c_cc[VKILL] : 0;
    modes.wordEraseKey = extended ? terminal.c_cc[VWERASE] : 0;
    modes.literalNextKey = extended ? terminal.c_cc[VLNEXT] : 0;
    return true;
}

bool commandWaitsForInput() {
    int unread = 0;
    // Bytes still queued mean the command has input to take, so the process lookup is made only
    // when the queue is empty.
    return ioctl(running.terminal.slave, FIONREAD, &unread) == 0 && unread == 0 &&
           commandReadsTerminal(running.child, running.terminal.slaveName);
}

void continueStoppedCommand() { continueStoppedProcesses(running.child); }

void endCommandProcesses(bool forcefully) {
    // The foreground group may be a program the interpreter started, not the interpreter's own
    // group, which is the fallback.
    pid_t group = tcgetpgrp(running.terminal.master);
    if (group <= 0) group = running.child;
    if (!forcefully) {
        kill(-group, SIGTERM);
        // A stopped process does not act on SIGTERM until it is continued, so SIGCONT follows it.
        kill(-group, SIGCONT);
        return;
    }
    // The interpreter is spared while others in the group were there to kill, so it can still
    // finish and report; it is killed itself only when none were.
    if (killProcessGroupBut(group, running.child) == 0) kill(running.child, SIGKILL);
}

namespace {

int endedStatus = 0;

}  // namespace

// A child that ends or stops signals through the pipe; only then is it asked.
bool commandHasEnded() {
    int status;
    // WNOHANG keeps the run loop from blocking, and WUNTRACED makes a stop show up here as well as
    // an end.
    if (waitpid(running.child, &status, WNOHANG | WUNTRACED) != running.child) return false;
    if (!WIFSTOPPED(status)) {
        // Death by a signal is told the way shells do: SIGKILL, number 9, gives 137.
        endedStatus = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        return true;
    }
    // A stopped command is set going again, with its whole group, and counts as still running.
    kill(-running.child, SIGCONT);
    return false;
}

int lastCommandStatus() { return endedStatus; }

void commandIsOver() { runningCommandGroup = 0; }

// Keys the command left unread are still in the pseudo-terminal's queue; with
// the line discipline made non-canonical they can be read back.
bool openUnreadInput() {
    int slave = running.terminal.slave;
    struct termios modes{};
    if (tcgetattr(slave, &modes) != 0) return false;
    // Without ICANON even a line that was never finished can be read, and VMIN and VTIME of 0 let
    // a read return at once when the queue is empty. This changes the command's own terminal, so
    // it belongs after the command's end.
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    if (tcsetattr(slave, TCSANOW, &modes) != 0) return false;
    int flags = fcntl(slave, F_GETFL);
    fcntl(slave, F_SETFL, flags | O_NONBLOCK);
    return true;
}

std::size_t readUnreadInput(char* bytes, std::size_t size) {
    ssize_t n = read(running.terminal.slave, bytes, size);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::string takeCommandReport() { return readReport(running.terminal.reportRead); }

void retireCommand() {
    // Handed to the pool before the record is reset, since the reset drops the descriptors held
    // here.
    retireCommandTerminal(running.terminal);
    running = RunningCommand();
}
