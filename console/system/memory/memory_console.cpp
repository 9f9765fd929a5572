// The in-memory console: the system seam with no machine behind it. Frames are
// kept for inspection, keys come from a queue, time from a settable clock,
// commands go to a recording function, beeps are counted.
#include "console/system/memory/memory_console.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>
#include <vector>

#include "console/internal.h"
#include "console/emulation/emulation.h"
#include "console/keys/cp437.h"
#include "console/model/renderer.h"
#include "console/model/screen.h"
#include "console/run/screen_size.h"
#include "console/speaker.h"
#include "console/session/session.h"
#include "console/system/system.h"

namespace {

struct MemoryMachine {
    void (*idleHook)() = nullptr;
    int idleWaitsWithoutKey = 0;
    int beepsBefore = 0;  // the tones asked for before the console opened
    long long clockUs = 0;  // microseconds, read as if local time were UTC
    void (*commandRunner)(const Text& commandLine) = nullptr;
    std::string output;  // the frames sent since the last takeTestOutput
    std::string report;  // what the next command hands back
    InterpreterSession sessionGiven;  // to the last command
    std::vector<std::string> folderChanges;  // "FOLDER PREVIOUS", oldest first
    std::vector<TestCommandSize> commandSizes;  // told to the command's terminal, oldest first
    int terminalRows = 25, terminalColumns = 80;
    bool resized = false;
};

MemoryMachine machine;

// The days since 1970-01-01 of a date in the proleptic Gregorian calendar,
// and back: the test clock reads as if local time were UTC.
long long daysFromCivil(int year, int month, int day) {
    long long y = month <= 2 ? year - 1 : year;
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yearOfEra = y - era * 400;
    long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

LocalTime civilFromMilliseconds(long long milliseconds) {
    long long seconds = milliseconds / 1000;
    long long days = seconds / 86400;
    long long secondOfDay = seconds % 86400;
    long long z = days + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long dayOfEra = z - era * 146097;
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long long monthIndex = (5 * dayOfYear + 2) / 153;
    LocalTime time{};
    time.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    time.year = static_cast<int>(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
    time.hour = static_cast<int>(secondOfDay / 3600);
    time.minute = static_cast<int>(secondOfDay / 60 % 60);
    time.second = static_cast<int>(secondOfDay % 60);
    time.milliseconds = static_cast<int>(milliseconds % 1000);
    return time;
}

}  // namespace

// ---- The seam ------------------------------------------------------------------

long long monotonicMicroseconds() { return machine.clockUs; }

long long monotonicMilliseconds() { return machine.clockUs / 1000; }

LocalTime localTimeNow() { return civilFromMilliseconds(monotonicMilliseconds()); }

void sendToTerminal(const std::string& bytes) { machine.output += bytes; }

// The in-memory terminal takes no reports besides the screen.
HostNames hostNames() { return {}; }

std::string currentFolder() { return {}; }

// The in-memory console runs its commands as scripts: none is zcmd.
bool isBundledInterpreter(const std::string&) { return false; }

bool folderAsCdPrintsIt(std::string&) { return false; }

void prepareTerminalRestore(const TerminalRestore&) {}

void restoreTerminal(TerminalExit) {}

void sendInputModes(const std::string&) {}

// Keys come from the test's queues, straight into the decoder: a wait only
// gives the test's idle hook its turn, or moves the clock on.
std::size_t waitForTypedBytes(int timeoutMilliseconds, char*, std::size_t) {
    if (timeoutMilliseconds == 0) return 0;
    if (keyDecoder().pasteEndIsPending()) {
        // A test's input came whole: the time a paste's end waits for more passes.
        int wait = KeyDecoder::sequenceTimeoutMs;
        advanceTestClock(timeoutMilliseconds > 0 && timeoutMilliseconds < wait ? timeoutMilliseconds : wait);
        return 0;
    }
    if (machine.idleHook) {
        machine.idleHook();
    } else if (timeoutMilliseconds > 0) {
        advanceTestClock(timeoutMilliseconds);
    } else {
        std::fprintf(stderr, "memory console: waiting for a key with none queued\n");
        std::abort();
    }
    if (keyDecoder().hasKey()) {
        machine.idleWaitsWithoutKey = 0;
    } else if (++machine.idleWaitsWithoutKey > 100000) {
        std::fprintf(stderr, "memory console: endless wait with no test keys\n");
        std::abort();
    }
    return 0;
}

void sleepMilliseconds(long long milliseconds) { advanceTestClock(milliseconds); }

void releaseLastCommand() {}

std::string runTestCommandRunner(const Text& line, const InterpreterSession& session, bool runner) {
    machine.sessionGiven = session;
    if (runner && machine.commandRunner) machine.commandRunner(line);
    return std::exchange(machine.report, std::string());
}

// No environment of its own, and no file: a test's start gets only what the
// session and the run give it.
const char* const* ownEnvironment() {
    static const char* const none[] = {nullptr};
    return none;
}

const std::string& zeraksOwnFolder() {
    static const std::string none;
    return none;
}

// The limits of a Linux start with the usual 8 MiB stack.
StartLimits startLimits() {
    StartLimits limits;
    limits.total = 2u << 20;
    limits.eachVariable = 131072;
    limits.eachEntryCost = sizeof(char*);
    return limits;
}

void changeFolder(const std::string& folder, const std::string& previousFolder) {
    machine.folderChanges.push_back(folder + " " + previousFolder);
}

void sendFrameWithoutWaiting(const std::string& bytes) { machine.output += bytes; }

bool terminalHasUnsentOutput() { return false; }

bool sendUnsentOutput() { return true; }


bool readTerminalSize(int& rows, int& columns) {
    rows = machine.terminalRows;
    columns = machine.terminalColumns;
    return true;
}

TerminalChange takeTerminalChange() {
    TerminalChange change;
    change.resized = machine.resized;
    machine.resized = false;
    return change;
}

void resizeCommandTerminal(int rows, int columns) {
    machine.commandSizes.push_back({monotonicMilliseconds(), rows, columns});
}

// ---- The tests' handles --------------------------------------------------------------

void openMemoryConsole(int rows, int columns) {
    renderer.guest = false;
    renderer.rows = machine.terminalRows = rows;
    renderer.columns = machine.terminalColumns = columns;
    machine.resized = false;
    int consoleRows = 0, consoleColumns = 0;
    consoleSizeFor(rows, columns, consoleRows, consoleColumns);
    setModelSize(consoleRows, consoleColumns);
    forgetShownScreen();
    startOnFullScreen();
    screen.scrollLogLength = 0;
    screen.scrollLogOverflowed = false;
    keyDecoder().clear();
    machine.idleHook = nullptr;
    machine.idleWaitsWithoutKey = 0;
    machine.beepsBefore = tonesAskedFor();
    machine.commandRunner = nullptr;
    machine.report.clear();
    machine.sessionGiven = InterpreterSession();
    machine.folderChanges.clear();
    machine.commandSizes.clear();
    forgetInterpreterSession();
    setTestCommand({});
    setTestCommandSignalKeys(true);
    setTestTime(2026, 12, 22, 10, 30, 0, 0);
    setenv("COMSPEC", "zcmd", 0);
    resetToOpeningState();
    renderToTerminal();
    machine.output.clear();
}

void setTestTerminalSize(int rows, int columns) {
    machine.terminalRows = rows;
    machine.terminalColumns = columns;
    machine.resized = true;
}

void resizeMemoryConsole(int rows, int columns) {
    setTestTerminalSize(rows, columns);
    followTerminal();
}

void queueTestKey(const Text& keyText) { keyDecoder().putBack(decodedKeyOf(keyText)); }

void queueTestInput(const std::string& bytes) {
    keyDecoder().feed(bytes.data(), bytes.size(), monotonicMilliseconds());
}

void setTestTime(int year, int month, int day, int hour, int minute, int second, int hundredths) {
    long long seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    machine.clockUs = (seconds * 1000 + hundredths * 10) * 1000;
}

void advanceTestClock(long long milliseconds) { machine.clockUs += milliseconds * 1000; }

void advanceTestClockMicroseconds(long long microseconds) { machine.clockUs += microseconds; }

void setTestIdleHook(void (*hook)()) { machine.idleHook = hook; }

void setTestCommandRunner(void (*runner)(const Text& commandLine)) { machine.commandRunner = runner; }

std::vector<TestCommandSize> testCommandTerminalSizes() { return machine.commandSizes; }

int testBeepCount() { return tonesAskedFor() - machine.beepsBefore; }

int readScreenCharacter(int row, int column) { return cellAt(row, column).code & 255; }

Text screenRowText(int row) {
    Text text;
    for (int column = 1; column <= screenColumns; ++column) text += static_cast<TextCode>(cellAt(row, column).code & 255);
    return text;
}

std::string cp437Bytes(const Text& text) {
    std::string bytes;
    for (TextCode code : text) bytes += code < 256 ? static_cast<char>(code) : '?';
    return bytes;
}

std::ostream& operator<<(std::ostream& out, const Text& text) { return out << textToUtf8(text); }

bool cursorIsVisible() { return screen.cursorVisible; }

int cursorShapeStart() { return screen.shapeStart; }

int cursorShapeStop() { return screen.shapeStop; }

bool wrapIsPending() { return screen.wrapPending; }

std::string takeTestOutput() {
    renderToTerminal();
    std::string taken;
    taken.swap(machine.output);
    return taken;
}

// Command output without a command: the emulator on the console from its cursor.
void beginTestEmulation(bool plainTextShortcut) {
    screen.row = cursorRow();
    screen.column = cursorColumn();
    screen.wrapPending = false;
    startEmulation(plainTextShortcut);
}

std::string feedTestEmulation(const std::string& bytes) {
    feedEmulator(bytes.data(), bytes.size());
    std::string replies;
    replies.swap(emulatorReplies());
    return replies;
}

void endTestEmulation() { stopEmulation(); }

void setTestReport(const std::string& report) { machine.report = report; }

const InterpreterSession& testSessionGiven() { return machine.sessionGiven; }

std::vector<std::string> testFolderChanges() { return machine.folderChanges; }
