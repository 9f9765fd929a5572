// The console's public operations: the screen operations over the cell model
// (each one shown on the terminal before it returns), the keyboard over the
// key decoder, opening and ending, the error report, the signal handlers and
// the in-memory console that tests use.
#include "console/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "console/internal.h"
#include "console/screen.h"
#include "console/terminal.h"

volatile pid_t runningCommandGroup = 0;
void (*testCommandRunner)(const std::string& commandLine) = nullptr;

namespace {

constexpr int errorBadArgument = 5;

struct KeyboardState {
    KeyDecoder decoder;
    std::deque<Text> testKeys;  // memory console: keys as pollKey returns them
    void (*idleHook)() = nullptr;
    int idleWaitsWithoutKey = 0;
    int beeps = 0;
};

KeyboardState keyboard;
int signalPipe[2] = {-1, -1};
bool memoryConsole = false;


void checkRange(bool inRange, const char* operation) {
    if (!inRange) failWithError(errorBadArgument, operation);
}

// ---- Signals -------------------------------------------------------------

void endOnSignal(int signalNumber) {
    pid_t group = runningCommandGroup;
    if (group > 0) {
        kill(-group, SIGHUP);
        kill(-group, SIGCONT);  // a stopped process takes the hang-up only once continued
    }
    restoreTerminal();
    _exit(128 + signalNumber);
}

[[maybe_unused]] void endOnCrash(int signalNumber) {  // not installed under AddressSanitizer
    restoreTerminal();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void wakeWaits(int signalNumber) {
    int savedErrno = errno;
    char byte = static_cast<char>(signalNumber);
    ssize_t ignored = write(signalPipe[1], &byte, 1);
    (void)ignored;
    errno = savedErrno;
}

void installSignalHandlers() {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) signalPipe[0] = signalPipe[1] = -1;
    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    action.sa_handler = endOnSignal;
    for (int number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(number, &action, nullptr);
    action.sa_handler = wakeWaits;
    action.sa_flags = SA_RESTART;
    for (int number : {SIGWINCH, SIGCHLD}) sigaction(number, &action, nullptr);
    action.sa_handler = SIG_IGN;
    action.sa_flags = 0;
    for (int number : {SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) sigaction(number, &action, nullptr);
#if !defined(__SANITIZE_ADDRESS__)
    action.sa_handler = endOnCrash;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(number, &action, nullptr);
#endif
}

// ---- The console's start state ---------------------------------------------

void takeStartState() {
    screen.attribute = 7;
    screen.wrapPending = false;
    // Started on the bottom row, the console ends the line at once.
    if (screen.row == 25) modelNewLine();
}

void setUpCommandInterpreter() {
    // DOS always names its interpreter; here the bundled zcmd stands in.
    if (getenv("COMSPEC")) return;
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return;
    path[length] = 0;
    char* slash = std::strrchr(path, '/');
    if (!slash) return;
    std::strcpy(slash + 1, "zcmd");
    setenv("COMSPEC", path, 1);
}

// A guest learns where the cursor stands and the attribute of the cell under
// it by asking the terminal; zerak's emulation answers both, another terminal
// only the position.
void askTerminalForCursor(int& row, int& column, int& attribute) {
    writeToTerminal("\033[>437n\033[6n");
    std::string received;
    long long deadline = monotonicMilliseconds() + 1000;
    bool positionKnown = false;
    int descriptor = terminalInputDescriptor();
    while (!positionKnown) {
        long long left = deadline - monotonicMilliseconds();
        if (left <= 0) break;
        struct pollfd ready = {descriptor, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
        char bytes[256];
        ssize_t n = read(descriptor, bytes, sizeof bytes);
        if (n <= 0) break;
        received.append(bytes, static_cast<size_t>(n));
        size_t end = received.find('R');
        while (end != std::string::npos && !positionKnown) {
            size_t start = received.rfind("\033[", end);
            int r = 0, c = 0;
            if (start != std::string::npos &&
                std::sscanf(received.c_str() + start, "\033[%d;%dR", &r, &c) == 2) {
                row = r;
                column = c;
                positionKnown = true;
                received.erase(start, end - start + 1);
            } else {
                end = received.find('R', end + 1);
            }
        }
    }
    size_t reply = received.find("\033[>437;");
    if (reply != std::string::npos) {
        int value = 0;
        size_t end = received.find('n', reply);
        if (end != std::string::npos && std::sscanf(received.c_str() + reply, "\033[>437;%dn", &value) == 1) {
            attribute = value & 255;
            received.erase(reply, end - reply + 1);
        }
    }
    // Whatever else came is keys typed ahead.
    keyDecoder().feed(received.data(), received.size(), monotonicMilliseconds());
}

}  // namespace

// ---- Opening -----------------------------------------------------------------

void openHostConsole() {
    if (!openTerminal(TerminalKind::Host)) std::exit(1);
    installSignalHandlers();
    setUpCommandInterpreter();
    resetScreen(' ', 7);
    screen.row = 25;
    screen.column = 1;
    screen.cursorVisible = true;
    screen.shapeStart = screen.shapeStop = defaultShape;
    takeStartState();
    renderToTerminal();
}

void openGuestConsole() {
    if (!openTerminal(TerminalKind::Guest)) std::exit(1);
    installSignalHandlers();
    resetScreen(unknownCode, 7);
    int row = 25, column = 1, attribute = 7;
    askTerminalForCursor(row, column, attribute);
    if (row < 1) row = 1;
    if (row > screenRows) row = screenRows;
    if (column < 1) column = 1;
    if (column > screenColumns) column = screenColumns;
    cellAt(row, column).attribute = static_cast<std::uint8_t>(attribute);
    screen.row = row;
    screen.column = column;
    screen.cursorVisible = true;
    screen.shapeStart = screen.shapeStop = defaultShape;
    invalidateTerminal();
    takeStartState();
    renderToTerminal();
}

void openMemoryConsole() {
    memoryConsole = true;
    openTerminal(TerminalKind::Memory);
    resetScreen(' ', 7);
    screen.row = 25;
    screen.column = 1;
    screen.cursorVisible = true;
    screen.shapeStart = screen.shapeStop = defaultShape;
    screen.scrollLogLength = 0;
    screen.scrollLogOverflowed = false;
    keyboard.testKeys.clear();
    keyboard.decoder.clear();
    keyboard.idleHook = nullptr;
    keyboard.idleWaitsWithoutKey = 0;
    keyboard.beeps = 0;
    testCommandRunner = nullptr;
    setTestTime(2026, 12, 22, 10, 30, 0, 0);
    setenv("COMSPEC", "zcmd", 0);
    takeStartState();
    renderToTerminal();
    takeMemoryTerminalOutput();
}

bool isMemoryConsole() { return memoryConsole; }

// ---- Screen --------------------------------------------------------------------
// The screen operations change the cell model only; the terminal is brought in
// line whenever the program looks at the keyboard, starts a command or ends, so
// that a redraw made of several operations reaches it as one difference.

void hideKeyLine() {
    // The function-key line is never shown, so row 25 always belongs to the program.
}

void clearScreen() {
    modelClearScreen();
}

void setColours(int foreground, int background) {
    checkRange(foreground >= 0 && foreground <= 31 && background >= 0 && background <= 15,
               "setColours");
    screen.attribute = static_cast<std::uint8_t>((foreground >= 16 ? 128 : 0) +
                                                 16 * (background % 8) + foreground % 16);
}

void moveCursor(int row, int column) {
    checkRange(row >= 1 && row <= screenRows && column >= 1 && column <= screenColumns,
               "moveCursor");
    screen.row = row;
    screen.column = column;
    screen.wrapPending = false;
}

void setCursorVisible(bool visible) {
    screen.cursorVisible = visible;
}

void setCursorShape(int startLine, int stopLine) {
    screen.shapeStart = startLine & 31;
    screen.shapeStop = stopLine & 31;
}

int cursorRow() { return screen.wrapPending ? 24 : screen.row; }

int cursorColumn() { return screen.wrapPending ? 1 : screen.column; }

int readScreenAttribute(int row, int column) {
    checkRange(row >= 1 && row <= screenRows && column >= 1 && column <= screenColumns,
               "readScreenAttribute");
    return cellAt(row, column).attribute;
}

void writeText(const Text& text) {
    modelWriteText(text);
}

void writeNumber(long number) {
    Text digits;
    unsigned long magnitude = number < 0 ? 0UL - static_cast<unsigned long>(number)
                                         : static_cast<unsigned long>(number);
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude > 0);
    writeText((number < 0 ? "-" : " ") + digits + " ");
}

void newLine() {
    modelNewLine();
}

// ---- Keyboard --------------------------------------------------------------------

KeyDecoder& keyDecoder() { return keyboard.decoder; }

int signalPipeDescriptor() { return signalPipe[0]; }

void drainSignalPipe() {
    if (signalPipe[0] < 0) return;
    char bytes[64];
    bool resized = false;
    ssize_t n;
    while ((n = read(signalPipe[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            if (bytes[i] == SIGWINCH) resized = true;
    if (resized) handleTerminalResize();
}

void readTerminalInput(int timeoutMilliseconds) {
    int descriptor = terminalInputDescriptor();
    if (descriptor < 0) return;
    struct pollfd ready[2] = {{descriptor, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
    int count = poll(ready, signalPipe[0] >= 0 ? 2 : 1, timeoutMilliseconds);
    if (count <= 0) return;
    if (ready[1].revents & POLLIN) drainSignalPipe();
    if (ready[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char bytes[4096];
        ssize_t n = read(descriptor, bytes, sizeof bytes);
        if (n > 0) {
            keyboard.decoder.feed(bytes, static_cast<size_t>(n), monotonicMilliseconds());
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // The terminal is gone: nobody is left to type or to read.
            endOnSignal(SIGHUP);
        }
    }
}

namespace {

// A key among those already read from the terminal.
bool keyIsRead() {
    keyboard.decoder.expire(monotonicMilliseconds());
    return keyboard.decoder.hasKey() || (memoryConsole && !keyboard.testKeys.empty());
}

bool keyIsThere() {
    if (keyIsRead()) return true;
    if (memoryConsole) return false;
    readTerminalInput(0);
    keyboard.decoder.expire(monotonicMilliseconds());
    return keyboard.decoder.hasKey();
}

// The terminal is brought up to date before zerak could wait for a key. Keys
// already read are taken first, so a pasted line is drawn once and not once a
// character; a frame's time bounds the delay, so the screen still follows a
// storm of keys. The terminal is asked for more keys only after the drawing,
// which keeps that call off the way from a key to its echo.
constexpr int keyFrameMilliseconds = 16;
long long lastKeyRender = 0;

void renderUnlessKeysWait(bool keyIsWaiting) {
    long long now = monotonicMilliseconds();
    if (keyIsWaiting && now - lastKeyRender < keyFrameMilliseconds) return;
    renderToTerminal();
    lastKeyRender = now;
}

}  // namespace

Text pollKey() {
    renderUnlessKeysWait(keyIsRead());
    if (!keyIsThere()) return Text();
    if (memoryConsole && !keyboard.testKeys.empty()) {
        Text key = keyboard.testKeys.front();
        keyboard.testKeys.pop_front();
        return key;
    }
    return keyboard.decoder.takeKey();
}

bool keyWaiting() {
    renderUnlessKeysWait(keyIsRead());
    return keyIsThere();
}

bool waitForKey(int timeoutMilliseconds) {
    renderToTerminal();
    if (memoryConsole) {
        if (keyIsThere()) return true;
        if (keyboard.idleHook) {
            keyboard.idleHook();
        } else if (timeoutMilliseconds >= 0) {
            advanceTestClock(timeoutMilliseconds);
        } else {
            std::fprintf(stderr, "memory console: waiting for a key with none queued\n");
            std::abort();
        }
        if (keyIsThere()) {
            keyboard.idleWaitsWithoutKey = 0;
            return true;
        }
        if (++keyboard.idleWaitsWithoutKey > 100000) {
            std::fprintf(stderr, "memory console: endless wait with no test keys\n");
            std::abort();
        }
        return false;
    }
    if (timeoutMilliseconds != 0) closeRetiredCommandTerminal();
    long long deadline = monotonicMilliseconds() + timeoutMilliseconds;
    bool terminalAsked = false;
    for (;;) {
        serviceTones();
        if (keyIsRead()) return true;
        long long now = monotonicMilliseconds();
        int wait = -1;
        if (timeoutMilliseconds >= 0) {
            if (now >= deadline && terminalAsked) return false;
            wait = now >= deadline ? 0 : static_cast<int>(deadline - now);
        }
        int expiry = keyboard.decoder.millisecondsUntilExpiry(now);
        if (expiry >= 0 && (wait < 0 || expiry < wait)) wait = expiry;
        int tone = millisecondsUntilNextTone();
        if (tone >= 0 && (wait < 0 || tone < wait)) wait = tone;
        readTerminalInput(wait);
        terminalAsked = true;
    }
}

// ---- Ending ------------------------------------------------------------------------

void endProgram() {
    waitForTonesToPlayOut();
    screen.cursorVisible = true;
    screen.shapeStart = screen.shapeStop = defaultShape;
    renderToTerminal();
    restoreTerminal();
    std::fflush(stdout);
    std::exit(0);
}

void failWithError(int errorNumber, const char* place) {
    screen.attribute = 7;
    modelNewLine();
    char report[96];
    std::snprintf(report, sizeof report, "Error %d in %s", errorNumber, place);
    modelWriteText(report);
    screen.cursorVisible = true;
    screen.shapeStart = screen.shapeStop = defaultShape;
    renderToTerminal();
    restoreTerminal();
    std::exit(errorNumber > 0 && errorNumber < 126 ? errorNumber : 1);
}

// ---- The memory console's handles for tests ----------------------------------------

void queueTestKey(const Text& keyText) { keyboard.testKeys.push_back(keyText); }

void queueTestInput(const std::string& bytes) {
    keyboard.decoder.feed(bytes.data(), bytes.size(), monotonicMilliseconds());
}

void setTestIdleHook(void (*hook)()) { keyboard.idleHook = hook; }

void setTestCommandRunner(void (*runner)(const Text& commandLine)) { testCommandRunner = runner; }

void noteTestBeep() { ++keyboard.beeps; }

int testBeepCount() { return keyboard.beeps; }

int readScreenCharacter(int row, int column) {
    return cellAt(row, column).code & 255;
}

Text screenRowText(int row) {
    Text text;
    for (int column = 1; column <= screenColumns; ++column) text += static_cast<char>(cellAt(row, column).code & 255);
    return text;
}

bool cursorIsVisible() { return screen.cursorVisible; }

int cursorShapeStart() { return screen.shapeStart; }

int cursorShapeStop() { return screen.shapeStop; }

bool wrapIsPending() { return screen.wrapPending; }

std::string takeTestOutput() {
    renderToTerminal();
    return takeMemoryTerminalOutput();
}
