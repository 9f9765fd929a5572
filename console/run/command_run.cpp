// One command's run: the interpreter started on a terminal of its own, then
// the event loop that passes the user's keys to it once it reads, emulates
// its output into the cells a frame at a time, and waits for it to end; then
// what it left unread and the report of what it finished with are taken back. Each step
// is a short function over the run's one state; the system is reached only
// through the command channel of system.h.
#include <string>
#include <vector>

#include "console/internal.h"
#include "console/emulation/emulation.h"
#include "console/host/terminal_restore.h"
#include "console/keys/cp437.h"
#include "console/model/renderer.h"
#include "console/run/plain_program.h"
#include "console/run/run.h"
#include "console/run/screen_size.h"
#include "console/session/command_environment.h"
#include "console/system/system.h"
#include "zcmd/protocol.h"

namespace {

// In a flood of output, reading as fast as the command writes would mean a
// wake-up and a read for every few hundred bytes. Once a frame has brought
// this much, zerak rests between reads so that the output gathers and comes
// in big reads; keys and signals still wake it at once.
// The rest is kept well short of the time in which a fast writer fills the
// pseudo-terminal (about 14 KB, some 2 ms at 8 MB/s), even when the wake-up
// comes late: a writer made to wait costs more than the reads saved.
constexpr std::size_t floodBytesPerFrame = 16384;
// The rows scrolled off the top are kept for the terminal's scrollback until
// the next frame; once this many cells wait, that frame is drawn at once, and
// while the terminal has not taken it the command waits, so memory stays small.
constexpr std::size_t floodBacklogCells = 65536;
constexpr long long floodRestUs = 300;
// What a command writes in answer to a key (a pager's next page) is drawn as
// soon as its output rests this long, rather than a frame after the last
// frame: a pager that pages as fast as it is asked would otherwise show a page
// a frame. Only within a frame of keys written, short of a flood's bytes, and
// once for the keys: floods, and output that keeps coming while keys are
// typed, are still drawn a frame at a time.
constexpr long long answerRestUs = 100;

bool scrollbackBacklogFull() { return screen.scrolledOff.cells.size() > floodBacklogCells; }

char buffer[65536];

void startRun(CommandRun& run, const std::string& interpreter, const Text& line, bool interactive,
              const InterpreterSession& session) {
    CommandStart start;
    start.interpreter = interpreter;
    start.arguments = {interpreter};
    if (!interactive) {
        start.arguments.push_back(zcmd::protocol::lineOption);
        start.arguments.push_back(textToUtf8(line));
    }
    start.line = line;
    start.rows = screenRows;
    start.columns = screenColumns;
    start.startColumn = cursorColumn();
    start.environment = commandEnvironment(ownEnvironment(), session, zeraksOwnFolder(), start.startColumn);
    // A line the bundled zcmd would only hand on to a program costs one
    // start less when zerak starts that program itself.
    if (!interactive && !line.empty() && isBundledInterpreter(interpreter))
        findPlainProgram(start.arguments[2], start.environment, start.program, start.programWords);
    startCommand(start, session);
    // The console as it stands, drawn while the command starts rather than
    // before: it is the first thing the terminal shows of the run either way.
    renderToTerminal();
    prepareForNextCommand();

    setCommandRunning(true);
    startEmulation(true);
    holdKeysTypedAhead(run);
    run.lastFrameMs = monotonicMilliseconds();
    run.resizesSeen = terminalResizes();
}

// Microseconds until the loop must look again (-1: only when woken): the
// frame due, the waiting keys' check, the end of a rest in a flood.
long long nextWait(const CommandRun& run, bool& resting) {
    long long wait = -1;
    // While a size is held back, the frame waits for it (its time is in sizeDue).
    if (run.frameDue && !terminalHasUnsentOutput() && !terminalSizeHeld()) {  // else the terminal's readiness wakes the loop
        long long left = (run.lastFrameMs + frameMilliseconds - monotonicMilliseconds()) * 1000;
        wait = left > 0 && !scrollbackBacklogFull() ? left : 0;
        if (run.drawAnswerAtUs > 0) {
            long long answerLeft = run.drawAnswerAtUs - monotonicMicroseconds();
            if (answerLeft < wait) wait = answerLeft > 0 ? answerLeft : 0;
        }
    }
    if (keysWait(run) && run.reader == CommandRun::Reader::None) {
        long long left = run.nextReaderCheckUs - monotonicMicroseconds();
        if (left < 0) left = 0;
        if (wait < 0 || wait > left) wait = left;
    }
    int expiry = keyDecoder().millisecondsUntilExpiry(monotonicMilliseconds());
    if (expiry >= 0 && (wait < 0 || wait > expiry * 1000LL)) wait = expiry * 1000LL;
    long long sizeDue = millisecondsUntilHeldSizeDue();
    if (sizeDue >= 0 && (wait < 0 || wait > sizeDue * 1000)) wait = sizeDue * 1000;
    long long restLeft = run.restUntilUs - monotonicMicroseconds();
    resting = restLeft > 0;
    if (resting && (wait < 0 || wait > restLeft)) wait = restLeft;
    return wait;
}

void readTypedKeys(CommandRun& run) {
    std::size_t length = readTypedBytes(buffer, typedBytesReadAtOnce);
    if (length > 0) takeTypedBytes(run, buffer, length);
}

}  // namespace

void readOutput(CommandRun& run) {
    // Take what is there, but come back for keys and the clock between reads.
    // A read gives at most the line discipline's buffer (4 KB): a
    // read well short of it means what had gathered is taken.
    bool caughtUp = false;
    for (int reads = 0; reads < 16 && !caughtUp; ++reads) {
        long n = readCommandOutput(buffer, sizeof buffer);
        if (n <= 0) {
            caughtUp = n == 0;  // all that had gathered is taken
            break;
        }
        feedEmulator(buffer, static_cast<std::size_t>(n));
        run.frameDue = true;
        run.bytesThisFrame += static_cast<std::size_t>(n);
        caughtUp = n < 2048;
    }
    if (run.bytesThisFrame >= floodBytesPerFrame) run.restUntilUs = monotonicMicroseconds() + floodRestUs;
    bool answering = monotonicMilliseconds() < run.answersUntilMs && run.bytesThisFrame < floodBytesPerFrame;
    if (!answering) run.drawAnswerAtUs = 0;
    else if (caughtUp) run.drawAnswerAtUs = monotonicMicroseconds() + answerRestUs;
    // What the command asks its terminal to send, the host is asked for.
    TerminalInputModes modes = commandInputModes();
    if (!(modes == run.inputModes)) {
        run.inputModes = modes;
        requestHostInput(modes);
        keyDecoder().setMouseReportsOn(modes.mouse != MouseTracking::None);
    }
}

namespace {

// After a resize the whole screen is due; what the command draws for the new
// size is drawn as soon as it rests, like an answer to a key. So too once a
// size held back during a burst of resizes is taken.
void takeResize(CommandRun& run) {
    bool heldSizeTaken = takeHeldTerminalSize();
    if (terminalResizes() == run.resizesSeen && !heldSizeTaken) return;
    run.resizesSeen = terminalResizes();
    run.frameDue = true;
    run.answersUntilMs = monotonicMilliseconds() + frameMilliseconds;
}

// While the terminal has not taken the last frame, the next one waits and
// gathers everything that comes meanwhile.
void drawFrameIfDue(CommandRun& run) {
    if (terminalHasUnsentOutput() && (!run.terminalWritable || !sendUnsentOutput()) && !run.exited) return;
    if (!run.frameDue || terminalSizeHeld()) return;
    bool onTime = monotonicMilliseconds() - run.lastFrameMs >= frameMilliseconds;
    bool answerRested = run.drawAnswerAtUs > 0 && monotonicMicroseconds() >= run.drawAnswerAtUs;
    if (!onTime && !run.exited && !answerRested && !scrollbackBacklogFull()) return;
    renderFrame();
    sendFrameWithoutWaiting(renderer.out);
    renderer.out.clear();
    refreshTerminalRestore();
    run.lastFrameMs = monotonicMilliseconds();
    run.frameDue = false;
    if (answerRested) run.answersUntilMs = 0;
    run.drawAnswerAtUs = 0;
    run.bytesThisFrame = 0;
}

std::string finishRun(CommandRun& run) {
    // What the command wrote before it ended is shown; what processes it left
    // behind write later is not.
    for (int reads = 0; reads < 64; ++reads) {
        long n = readCommandOutput(buffer, sizeof buffer);
        if (n <= 0) break;
        feedEmulator(buffer, static_cast<std::size_t>(n));
    }
    commandIsOver();
    setCommandRunning(false);
    requestHostInput(TerminalInputModes());  // the prompt asks for none of it
    keyDecoder().setMouseReportsOn(false);
    stopEmulation();
    giveBackUnusedKeys(run);
    std::string report = takeCommandReport();
    retireCommand();  // the last one was let go once this command started
    return report;
}

}  // namespace

// The event loop of a command's run.
std::string runInterpreter(const std::string& interpreter, const Text& line, bool interactive,
                           const InterpreterSession& session) {
    CommandRun run;
    startRun(run, interpreter, line, interactive, session);
    while (!run.exited) {
        // Who takes the waiting keys is as writeInputToCommand last found it.
        bool resting = false;
        long long wait = nextWait(run, resting);
        bool wantOutput = !resting && !scrollbackBacklogFull();
        bool wantToWrite = keysCanBeWritten(run) || !emulatorReplies().empty();
        RunEvents events = waitForRunEvents(wait, wantOutput, wantToWrite, !keysBackedUp(run));
        if (events.failed) break;
        if (events.signalled) followTerminal();  // the new size before what comes at it
        if (events.keys) readTypedKeys(run);
        expirePendingKey();
        if (events.output) readOutput(run);
        writeInputToCommand(run);
        if (events.signalled && commandHasEnded()) run.exited = true;
        takeResize(run);
        run.terminalWritable = events.terminalWritable;
        drawFrameIfDue(run);
    }
    if (terminalHasUnsentOutput()) sendToTerminal("");  // the last frame whole before what follows
    return finishRun(run);
}
