// One command's run: the interpreter started on a pseudo-terminal, then the
// event loop that passes the user's keys to it once it reads, emulates its
// output into the cells a frame at a time, and waits for it to end; then what
// it left unread and the report of what it finished with are taken back. Each step is a
// short function over the run's one state.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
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
#include "zcmd/protocol.h"

namespace {

// Keys wait for the command to read: it is looked at this long after it
// starts or has taken a line, then ever less often up to the longest
// interval, so that nothing spins while a command that never reads runs. A
// reader that takes line after line (a paste into "cat") is back in its read
// within the first interval.
constexpr long long readerCheckAtStartMicroseconds = 5000;
constexpr long long readerCheckFirstMicroseconds = 100;
constexpr long long readerCheckLongestMicroseconds = 200000;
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
constexpr long long floodRestMicroseconds = 300;
// What a command writes in answer to a key (a pager's next page) is drawn as
// soon as its output rests this long, rather than a frame after the last
// frame: a pager that pages as fast as it is asked would otherwise show a page
// a frame. Only within a frame of keys written, short of a flood's bytes, and
// once for the keys: floods, and output that keeps coming while keys are
// typed, are still drawn a frame at a time.
constexpr long long answerRestMicroseconds = 100;

bool scrollbackBacklogFull() { return screen.scrolledOff.cells.size() > floodBacklogCells; }

struct CommandRun {
    CommandTerminal terminal;
    pid_t child = 0;
    // Keys zerak read before the command started are held until the command
    // reads: all at once when it reads keys one by one (the line discipline
    // made non-canonical), a line at a time while one of its processes waits
    // in a read of a line. A command that never reads must not have them
    // echoed onto its output. Keys typed meanwhile queue behind them.
    // The held keys stay in the key decoder's queue, at its front, until they
    // are given: a long paste waiting there is not moved for every line of it
    // that runs.
    std::size_t heldKeysLeft = 0;
    bool heldKeysGiven = false;
    long long nextReaderCheck = 0;  // monotonic microseconds
    long long readerCheckInterval = readerCheckFirstMicroseconds;
    std::deque<InputPiece> keysToSend;
    std::size_t bytesToSend = 0;
    // Who takes the waiting keys now, and whether a line reader is in the
    // middle of a line: it was seen waiting in a read and has not had a line
    // end since, so what is typed goes to it at once.
    enum class Reader { None, Raw, Line };
    Reader reader = Reader::None;
    bool lineReaderWaits = false;
    InputRecord written;
    bool keysSent = false;
    long long lastKeysWritten = 0;
    // Paste markers that reach the command's keys: a paste begun while zerak
    // read keys, or one the command asked for.
    bool pasting = false;
    bool commandTakesPaste = false;
    bool exited = false;
    bool frameDue = false;
    long long lastFrame = 0;
    size_t bytesThisFrame = 0;
    long long answersUntil = 0;   // monotonic milliseconds: a frame after keys went
    long long drawAnswerAt = 0;   // monotonic microseconds, 0: no answer waits
    long long restUntil = 0;  // monotonic microseconds
    bool terminalWritable = false;  // the terminal takes more of a frame that waits
    int resizesSeen = 0;
    std::string report;  // what the interpreter handed back
};

char buffer[65536];

void startCommand(CommandRun& run, const std::string& interpreter, const Text& line, bool interactive,
                  const InterpreterSession& session) {
    std::vector<std::string> arguments = {interpreter};
    if (!interactive) {
        arguments.push_back(zcmd::protocol::lineOption);
        arguments.push_back(cp437TextToUtf8(line, true));
    }
    std::vector<std::string> variables = commandEnvironment(session);
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    run.terminal = takeCommandTerminal();
    run.child = spawnInterpreter(run.terminal, argv, envp, session.fileMask);
    run.terminal.session = run.child;
    rememberCommandSession(run.child);
    runningCommandGroup = run.child;
    close(run.terminal.reportWrite);
    run.terminal.reportWrite = -1;
    // The console as it stands, drawn while the command starts rather than
    // before: it is the first thing the terminal shows of the run either way.
    renderToTerminal();
    // While the command starts: the last command's terminal is closed, and
    // the next one's opened.
    closeRetiredCommandTerminal();
    prepareNextCommandTerminal();

    setHostBracketedPaste(false);
    startEmulation(true);
    run.heldKeysLeft = keyDecoder().keyCount();
    run.pasting = keyDecoder().isPasting();
    run.lastKeysWritten = monotonicMilliseconds();
    run.lastFrame = monotonicMilliseconds();
    run.resizesSeen = terminalResizes();
    run.nextReaderCheck = monotonicMicroseconds() + readerCheckAtStartMicroseconds;
}

bool keysAreHeld(const CommandRun& run) { return run.heldKeysLeft > 0; }

// What the command's terminal takes for Backspace: its erase character, DEL
// when it has none.
unsigned char eraseCharacter(const CommandRun& run) {
    struct termios modes{};
    if (tcgetattr(run.terminal.slave, &modes) != 0 || modes.c_cc[VERASE] == _POSIX_VDISABLE) return 0x7f;
    return modes.c_cc[VERASE];
}

void queueForCommand(CommandRun& run, InputPiece piece) {
    if (piece.bytes.empty() || run.bytesToSend >= pendingInputLimit) return;
    run.bytesToSend += piece.bytes.size();
    run.keysToSend.push_back(std::move(piece));
}

// Held keys in pieces of one kind; a key with an escape in it ends its piece,
// so that keys read back later do not join the keys after them.
void giveHeldKeys(CommandRun& run, bool oneLine) {
    std::deque<InputPiece> given;
    long long now = monotonicMilliseconds();
    unsigned char erase = eraseCharacter(run);
    while (keysAreHeld(run)) {
        DecodedKey decoded = keyDecoder().takeDecodedKey();
        InputKind kind = decoded.pasted ? InputKind::Pasted : InputKind::Typed;
        const Text& key = decoded.text;
        --run.heldKeysLeft;
        run.heldKeysGiven = true;
        bool escapeBefore = !given.empty() && given.back().bytes.find('\033') != std::string::npos;
        if (given.empty() || given.back().kind != kind || escapeBefore)
            given.push_back({std::string(), kind, now, true});
        appendKeyForCommand(given.back().bytes, decoded, erase);
        if (oneLine && key.size() == 1 && (key[0] == 13 || key[0] == 4)) break;
    }
    // Ahead of the keys typed while they were held.
    for (auto piece = given.rbegin(); piece != given.rend(); ++piece) {
        run.bytesToSend += piece->bytes.size();
        run.keysToSend.push_front(std::move(*piece));
    }
    run.keysSent = true;
}

bool keysWait(const CommandRun& run) { return keysAreHeld(run) || !run.keysToSend.empty(); }

// Keys, held or typed meanwhile, go once the command reads: a raw reader
// takes them all; a line reader once one of its processes waits in a read
// with no whole line left unread: held keys a line each time, then what was
// typed meanwhile, as it comes, up to a piece that ends a line. A command
// that never reads (the status line's "cd", a sleep) has none of them echoed
// onto its output: they come back to the prompt when it ends.
void offerKeysToAReader(CommandRun& run) {
    run.reader = CommandRun::Reader::None;
    if (!keysWait(run)) return;
    struct termios modes{};
    if (tcgetattr(run.terminal.slave, &modes) != 0) return;
    if ((modes.c_lflag & ICANON) == 0) {
        if (keysAreHeld(run)) giveHeldKeys(run, false);
        run.lineReaderWaits = false;
        run.reader = CommandRun::Reader::Raw;
        return;
    }
    if (!run.lineReaderWaits) {
        long long now = monotonicMicroseconds();
        if (now < run.nextReaderCheck) return;
        int unread = 0;
        bool reading = ioctl(run.terminal.slave, FIONREAD, &unread) == 0 && unread == 0 &&
                       commandReadsTerminal(run.child, run.terminal.slaveName);
        if (reading) {
            run.readerCheckInterval = readerCheckFirstMicroseconds;
        } else if (run.readerCheckInterval < readerCheckLongestMicroseconds) {
            run.readerCheckInterval *= 2;
            if (run.readerCheckInterval > readerCheckLongestMicroseconds)
                run.readerCheckInterval = readerCheckLongestMicroseconds;
        }
        run.nextReaderCheck = now + run.readerCheckInterval;
        if (!reading) return;
        run.lineReaderWaits = true;
        if (keysAreHeld(run)) giveHeldKeys(run, true);
    }
    run.reader = CommandRun::Reader::Line;
}

// Microseconds until the loop must look again (-1: only when woken): the
// frame due, the waiting keys' check, the end of a rest in a flood.
long long nextWait(const CommandRun& run, bool& resting) {
    long long wait = -1;
    if (run.frameDue && !terminalHasUnsentOutput()) {  // else the terminal's readiness wakes the loop
        long long left = (run.lastFrame + frameMilliseconds - monotonicMilliseconds()) * 1000;
        wait = left > 0 && !scrollbackBacklogFull() ? left : 0;
        if (run.drawAnswerAt > 0) {
            long long answerLeft = run.drawAnswerAt - monotonicMicroseconds();
            if (answerLeft < wait) wait = answerLeft > 0 ? answerLeft : 0;
        }
    }
    if (keysWait(run) && run.reader == CommandRun::Reader::None) {
        long long left = run.nextReaderCheck - monotonicMicroseconds();
        if (left < 0) left = 0;
        if (wait < 0 || wait > left) wait = left;
    }
    long long restLeft = run.restUntil - monotonicMicroseconds();
    resting = restLeft > 0;
    if (resting && (wait < 0 || wait > restLeft)) wait = restLeft;
    return wait;
}

// The keys of one read, in pieces of typed and pasted text. Paste markers
// reach the command only when it asked for bracketed paste itself.
void queueKeysRead(CommandRun& run, const char* bytes, size_t length, long long now) {
    static const std::string markers[2] = {"\033[200~", "\033[201~"};
    InputPiece piece{std::string(), run.pasting ? InputKind::Pasted : InputKind::Typed, now, false};
    for (size_t i = 0; i < length;) {
        int marker = -1;
        for (int m = 0; m < 2; ++m) {
            const std::string& candidate = markers[m];
            bool here = length - i >= candidate.size() &&
                        candidate.compare(0, candidate.size(), bytes + i, candidate.size()) == 0;
            if (here) marker = m;
        }
        if (marker < 0) {
            piece.bytes += bytes[i++];
            continue;
        }
        if (run.commandTakesPaste) piece.bytes += markers[marker];
        i += markers[marker].size();
        run.pasting = marker == 0;
        InputKind kind = run.pasting ? InputKind::Pasted : InputKind::Typed;
        if (kind != piece.kind) {
            queueForCommand(run, std::move(piece));
            piece = {std::string(), kind, now, false};
        }
    }
    queueForCommand(run, std::move(piece));
}

// While keys wait, a signal key (Ctrl-C) still goes to the command at
// once, and so do Ctrl-S and Ctrl-Q while they stop and start its output;
// the line discipline takes them, so they are no keys to queue or read back.
// The line a signal key interrupts is over.
size_t sendSignalKeysAhead(CommandRun& run, char* bytes, size_t length) {
    struct termios modes{};
    if (tcgetattr(run.terminal.slave, &modes) != 0) return length;
    bool signals = (modes.c_lflag & ISIG) != 0;
    bool flowControl = (modes.c_iflag & IXON) != 0;
    if (!signals && !flowControl) return length;
    size_t kept = 0;
    for (size_t i = 0; i < length; ++i) {
        cc_t byte = static_cast<cc_t>(bytes[i]);
        bool signal = signals && byte != 0 &&
                      (byte == modes.c_cc[VINTR] || byte == modes.c_cc[VQUIT] || byte == modes.c_cc[VSUSP]);
        bool flow = flowControl && byte != 0 && (byte == modes.c_cc[VSTOP] || byte == modes.c_cc[VSTART]);
        if (signal || flow) {
            ssize_t ignored = write(run.terminal.master, &bytes[i], 1);
            (void)ignored;
            if (signal) run.lineReaderWaits = false;
        } else {
            bytes[kept++] = bytes[i];
        }
    }
    return kept;
}

void readKeysForCommand(CommandRun& run) {
    ssize_t n = read(terminalInputDescriptor(), buffer, sizeof buffer);
    if (n > 0) {
        long long now = monotonicMilliseconds();
        size_t length = static_cast<size_t>(n);
        if (typedASignalKey(buffer, length)) continueStoppedProcesses(run.child);
        length = sendSignalKeysAhead(run, buffer, length);
        queueKeysRead(run, buffer, length, now);
        run.keysSent = true;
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
        if (n <= 0) {
            caughtUp = n < 0 && errno == EAGAIN;  // all that had gathered is taken
            break;
        }
        feedEmulator(buffer, static_cast<size_t>(n));
        run.frameDue = true;
        run.bytesThisFrame += static_cast<size_t>(n);
        caughtUp = n < 2048;
    }
    if (run.bytesThisFrame >= floodBytesPerFrame) run.restUntil = monotonicMicroseconds() + floodRestMicroseconds;
    bool answering = monotonicMilliseconds() < run.answersUntil && run.bytesThisFrame < floodBytesPerFrame;
    if (!answering) run.drawAnswerAt = 0;
    else if (caughtUp) run.drawAnswerAt = monotonicMicroseconds() + answerRestMicroseconds;
    bool takesPaste = commandAsksForBracketedPaste();
    if (takesPaste != run.commandTakesPaste) {
        run.commandTakesPaste = takesPaste;
        setHostBracketedPaste(takesPaste);
    }
}

// Writes what the descriptor takes of pending; what went is recorded as kind.
// Returns false when the terminal is full: the rest goes with the next turn.
bool writeRecorded(CommandRun& run, std::string& pending, InputKind kind, long long timeMs, bool wholeKeys) {
    while (!pending.empty()) {
        ssize_t n = write(run.terminal.master, pending.data(), pending.size());
        if (n > 0) {
            size_t count = static_cast<size_t>(n);
            run.written.add({pending.substr(0, count), kind, timeMs, wholeKeys && count == pending.size()});
            pending.erase(0, count);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

void writeToCommand(CommandRun& run) {
    if (!emulatorReplies().empty())
        writeRecorded(run, emulatorReplies(), InputKind::Reply, monotonicMilliseconds(), false);
    offerKeysToAReader(run);
    bool wrote = false;
    while (run.reader != CommandRun::Reader::None && !run.keysToSend.empty()) {
        // Held keys are given a line at a time; what was typed meanwhile
        // waits behind those not yet given.
        if (!run.keysToSend.front().wholeKeys && keysAreHeld(run)) break;
        InputPiece& piece = run.keysToSend.front();
        size_t before = piece.bytes.size();
        bool endsALine = run.reader == CommandRun::Reader::Line &&
                         piece.bytes.find_first_of("\r\n\004") != std::string::npos;
        bool whole = writeRecorded(run, piece.bytes, piece.kind, piece.timeMs, piece.wholeKeys);
        run.bytesToSend -= before - piece.bytes.size();
        wrote = wrote || before != piece.bytes.size();
        if (!whole) break;
        run.keysToSend.pop_front();
        if (endsALine) {
            // It reads no more until it is seen waiting again.
            run.lineReaderWaits = false;
            run.reader = CommandRun::Reader::None;
        }
    }
    if (wrote) {
        run.lastKeysWritten = monotonicMilliseconds();
        run.answersUntil = run.lastKeysWritten + frameMilliseconds;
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

// After a resize the whole screen is due; what the command draws for the new
// size is drawn as soon as it rests, like an answer to a key.
void takeResize(CommandRun& run) {
    if (terminalResizes() == run.resizesSeen) return;
    run.resizesSeen = terminalResizes();
    run.frameDue = true;
    run.answersUntil = monotonicMilliseconds() + frameMilliseconds;
}

// While the terminal has not taken the last frame, the next one waits and
// gathers everything that comes meanwhile.
void drawFrameIfDue(CommandRun& run) {
    if (terminalHasUnsentOutput() && (!run.terminalWritable || !sendUnsentOutput()) && !run.exited) return;
    if (!run.frameDue) return;
    bool onTime = monotonicMilliseconds() - run.lastFrame >= frameMilliseconds;
    bool answerRested = run.drawAnswerAt > 0 && monotonicMicroseconds() >= run.drawAnswerAt;
    if (!onTime && !run.exited && !answerRested && !scrollbackBacklogFull()) return;
    renderFrame();
    sendFrameWithoutWaiting(renderer.out);
    renderer.out.clear();
    run.lastFrame = monotonicMilliseconds();
    run.frameDue = false;
    if (answerRested) run.answersUntil = 0;
    run.drawAnswerAt = 0;
    run.bytesThisFrame = 0;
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
    setHostBracketedPaste(true);
    // Back in the order they were typed: what the command left unread, the
    // held keys given but not yet written (they lead what waits to be
    // written), the held keys not given, and what was typed meanwhile. The
    // held keys not given are still at the front of the queue; only when
    // some were given can anything come back that goes before them.
    std::vector<DecodedKey> notGiven;
    if (run.heldKeysGiven) {
        for (; run.heldKeysLeft > 0; --run.heldKeysLeft) notGiven.push_back(keyDecoder().takeDecodedKey());
    }
    if (run.keysSent) recoverTypeAhead(run.terminal.slave, run.lastKeysWritten, run.written);
    std::deque<InputPiece> givenUnwritten;
    while (!run.keysToSend.empty() && run.keysToSend.front().wholeKeys) {
        givenUnwritten.push_back(std::move(run.keysToSend.front()));
        run.keysToSend.pop_front();
    }
    decodeUnsentPieces(givenUnwritten);
    for (const DecodedKey& held : notGiven) keyDecoder().putBack(held);
    decodeUnsentPieces(run.keysToSend);
    keyDecoder().setPasting(run.pasting);
    run.report = readReport(run.terminal.reportRead);
    retireCommandTerminal(run.terminal);  // the last one was closed once this command started
}

}  // namespace

// The event loop of a command's run.
std::string runInterpreter(const std::string& interpreter, const Text& line, bool interactive,
                           const InterpreterSession& session) {
    CommandRun run;
    startCommand(run, interpreter, line, interactive, session);
    while (!run.exited) {
        // Who takes the waiting keys is as writeToCommand last found it.
        bool resting = false;
        long long wait = nextWait(run, resting);
        short outputEvents = resting || scrollbackBacklogFull() ? 0 : POLLIN;
        bool keysToWrite = run.reader != CommandRun::Reader::None && !run.keysToSend.empty();
        short inputEvents = !keysToWrite && emulatorReplies().empty() ? 0 : POLLOUT;
        Readiness ready = waitForEvents(wait, run.terminal.master, static_cast<short>(outputEvents | inputEvents));
        if (ready.failed) break;
        if (ready.terminal) readKeysForCommand(run);
        if (ready.command & POLLIN) readCommandOutput(run);
        writeToCommand(run);
        if (ready.signalled) {
            checkChild(run);
            takeResize(run);
        }
        run.terminalWritable = ready.terminalWritable;
        drawFrameIfDue(run);
    }
    if (terminalHasUnsentOutput()) sendToTerminal("");  // the last frame whole before what follows
    finishCommand(run);
    return std::move(run.report);
}
