// One command's run: the interpreter started on a pseudo-terminal, then the
// event loop that passes the user's keys to it, emulates its output into the
// cells a frame at a time, and waits for it to end; then what it left unread
// and the folder it finished in are taken back. Each step is a short function
// over the run's one state.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/core.h"
#include "console/emulation/emulation.h"
#include "console/keys/cp437.h"
#include "console/model/renderer.h"
#include "console/system/posix/command.h"
#include "console/system/posix/posix.h"
#include "console/system/system.h"

namespace {

constexpr int heldKeysPollMilliseconds = 5;
// In a flood of output, reading as fast as the command writes would mean a
// wake-up and a read for every few hundred bytes. Once a frame has brought
// this much, zerak rests between reads so that the output gathers and comes
// in big reads; keys and signals still wake it at once.
// The rest is kept well short of the time in which a fast writer fills the
// pseudo-terminal (about 14 KB, some 2 ms at 8 MB/s), even when the wake-up
// comes late: a writer made to wait costs more than the reads saved.
constexpr size_t floodBytesPerFrame = 16384;
// The rows scrolled off the top are kept for the terminal's scrollback until
// the next frame; once this many cells wait, that frame is drawn at once, and
// while the terminal has not taken it the command waits, so memory stays small.
constexpr size_t floodBacklogCells = 65536;

bool scrollbackBacklogFull() { return screen.scrolledOff.cells.size() > floodBacklogCells; }
constexpr long long floodRestMicroseconds = 300;

struct CommandRun {
    CommandTerminal terminal;
    pid_t child = 0;
    // Keys zerak read before the command started are held until the command
    // reads keys one by one (the line discipline made non-canonical): a
    // command that never reads must not have them echoed onto its output.
    std::vector<Text> heldKeys;
    bool heldKeysGiven = false;
    std::string keysToSend;
    bool keysSent = false;
    long long lastKeysWritten = 0;
    bool exited = false;
    bool frameDue = false;
    long long lastFrame = 0;
    size_t bytesThisFrame = 0;
    long long restUntil = 0;  // monotonic microseconds
    bool terminalWritable = false;  // the terminal takes more of a frame that waits
};

char buffer[65536];

void startCommand(CommandRun& run, const std::string& interpreter, const Text& line, bool interactive) {
    std::vector<std::string> arguments = {interpreter};
    if (!interactive) {
        arguments.push_back("/C");
        arguments.push_back(cp437TextToUtf8(line, true));
    }
    std::vector<std::string> variables = commandEnvironment();
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    run.terminal = takeCommandTerminal();
    run.child = spawnInterpreter(run.terminal, argv, envp);
    runningCommandGroup = run.child;
    close(run.terminal.reportWrite);
    run.terminal.reportWrite = -1;
    // While the command starts: the last command's terminal is closed, and
    // the next one's opened.
    closeRetiredCommandTerminal();
    prepareNextCommandTerminal();

    startEmulation(true);
    while (keyDecoder().hasKey()) run.heldKeys.push_back(keyDecoder().takeKey());
    run.heldKeysGiven = run.heldKeys.empty();
    run.lastKeysWritten = monotonicMilliseconds();
    run.lastFrame = monotonicMilliseconds();
}

void giveHeldKeysOnceRaw(CommandRun& run) {
    if (run.heldKeysGiven) return;
    struct termios modes{};
    if (tcgetattr(run.terminal.slave, &modes) == 0 && !(modes.c_lflag & ICANON)) {
        for (const Text& key : run.heldKeys) appendKeyForCommand(run.keysToSend, key);
        run.heldKeysGiven = true;
        run.keysSent = true;
    }
}

// Microseconds until the loop must look again (-1: only when woken): the
// frame due, the held keys' check, the end of a rest in a flood.
long long nextWait(const CommandRun& run, bool& resting) {
    long long wait = -1;
    if (run.frameDue && !terminalHasUnsentOutput()) {  // else the terminal's readiness wakes the loop
        long long left = (run.lastFrame + frameMilliseconds - monotonicMilliseconds()) * 1000;
        wait = left > 0 && !scrollbackBacklogFull() ? left : 0;
    }
    if (!run.heldKeysGiven && (wait < 0 || wait > heldKeysPollMilliseconds * 1000))
        wait = heldKeysPollMilliseconds * 1000;
    long long restLeft = run.restUntil - monotonicMicroseconds();
    resting = restLeft > 0;
    if (resting && (wait < 0 || wait > restLeft)) wait = restLeft;
    return wait;
}

void readKeysForCommand(CommandRun& run) {
    ssize_t n = read(terminalInputDescriptor(), buffer, sizeof buffer);
    if (n > 0) {
        if (run.keysToSend.size() < pendingInputLimit) run.keysToSend.append(buffer, static_cast<size_t>(n));
        run.keysSent = true;
        if (typedASignalKey(buffer, static_cast<size_t>(n))) continueStoppedProcesses(run.child);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        hangUpAndLeave(SIGHUP);
    }
}

void readCommandOutput(CommandRun& run) {
    // Take what is there, but come back for keys and the clock between reads.
    // A read gives at most the line discipline's buffer (4 KB): a
    // read well short of it means what had gathered is taken.
    bool caughtUp = false;
    for (int reads = 0; reads < 16 && !caughtUp; ++reads) {
        ssize_t n = read(run.terminal.master, buffer, sizeof buffer);
        if (n <= 0) break;
        feedEmulator(buffer, static_cast<size_t>(n));
        run.frameDue = true;
        run.bytesThisFrame += static_cast<size_t>(n);
        caughtUp = n < 2048;
    }
    if (run.bytesThisFrame >= floodBytesPerFrame) run.restUntil = monotonicMicroseconds() + floodRestMicroseconds;
}

void writeAll(int descriptor, std::string& pending) {
    while (!pending.empty()) {
        ssize_t n = write(descriptor, pending.data(), pending.size());
        if (n > 0) pending.erase(0, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;  // full: the rest goes with the next turn of the loop
    }
}

void writeToCommand(CommandRun& run) {
    if (!emulatorReplies().empty()) writeAll(run.terminal.master, emulatorReplies());
    if (!run.keysToSend.empty()) {
        writeAll(run.terminal.master, run.keysToSend);
        run.lastKeysWritten = monotonicMilliseconds();
    }
}

// A child that ends or stops signals through the pipe; only then is it asked.
void checkChild(CommandRun& run) {
    int status;
    if (waitpid(run.child, &status, WNOHANG | WUNTRACED) == run.child) {
        if (WIFSTOPPED(status)) kill(-run.child, SIGCONT);
        else run.exited = true;
    }
}

// While the terminal has not taken the last frame, the next one waits and
// gathers everything that comes meanwhile.
void drawFrameIfDue(CommandRun& run) {
    if (terminalHasUnsentOutput() && (!run.terminalWritable || !sendUnsentOutput()) && !run.exited) return;
    if (run.frameDue && (run.exited || scrollbackBacklogFull() ||
                         monotonicMilliseconds() - run.lastFrame >= frameMilliseconds)) {
        renderFrame();
        sendFrameWithoutWaiting(renderer.out);
        renderer.out.clear();
        run.lastFrame = monotonicMilliseconds();
        run.frameDue = false;
        run.bytesThisFrame = 0;
    }
}

void finishCommand(CommandRun& run) {
    // What the command wrote before it ended is shown; what processes it left
    // behind write later is not.
    for (int reads = 0; reads < 64; ++reads) {
        ssize_t n = read(run.terminal.master, buffer, sizeof buffer);
        if (n <= 0) break;
        feedEmulator(buffer, static_cast<size_t>(n));
    }
    runningCommandGroup = 0;
    stopEmulation();
    // Back in the order they were typed: the held keys, what the command left
    // unread, and what was still waiting to be written to it.
    if (!run.heldKeysGiven)
        for (const Text& key : run.heldKeys) keyDecoder().putBack(key);
    if (run.keysSent) recoverTypeAhead(run.terminal.slave, run.lastKeysWritten);
    if (!run.keysToSend.empty())
        keyDecoder().feed(run.keysToSend.data(), run.keysToSend.size(), monotonicMilliseconds());
    takeOnFolder(run.terminal.reportRead);
    retireCommandTerminal(run.terminal);  // the last one was closed once this command started
}

}  // namespace

// The event loop of a command's run.
void runInterpreter(const std::string& interpreter, const Text& line, bool interactive) {
    CommandRun run;
    startCommand(run, interpreter, line, interactive);
    while (!run.exited) {
        giveHeldKeysOnceRaw(run);
        bool resting = false;
        long long wait = nextWait(run, resting);
        short outputEvents = resting || scrollbackBacklogFull() ? 0 : POLLIN;
        short inputEvents = run.keysToSend.empty() && emulatorReplies().empty() ? 0 : POLLOUT;
        Readiness ready = waitForEvents(wait, run.terminal.master, static_cast<short>(outputEvents | inputEvents));
        if (ready.failed) break;
        if (ready.terminal) readKeysForCommand(run);
        if (ready.command & POLLIN) readCommandOutput(run);
        writeToCommand(run);
        if (ready.signalled) checkChild(run);
        run.terminalWritable = ready.terminalWritable;
        drawFrameIfDue(run);
    }
    if (terminalHasUnsentOutput()) sendToTerminal("");  // the last frame whole before what follows
    finishCommand(run);
}
