// The in-memory console, for the unit tests and fuzzers only: the console's
// system side with no terminal behind it. Linked into test programs in place
// of the POSIX side; zerak and zhelp never contain it.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/keys/key_stroke.h"
#include "console/system/system.h"

// A console with no terminal behind it (80x25 unless told): the renderer's
// bytes are kept for inspection, keys come from a queue, time from a settable
// clock, commands go to a recording function, beeps are counted.

void openMemoryConsole(int rows = 25, int columns = 80);
// The terminal behind it resized to rows x columns, as a window is resized:
// the console takes the size (or, below the smallest, shows the notice).
void resizeMemoryConsole(int rows, int columns);
// The same noted only, as SIGWINCH is: the console takes it when it next looks.
void setTestTerminalSize(int rows, int columns);
// Queues one key as pollKey returns it: one character, or "\0" + scan code.
void queueTestKey(const Text& keyText);
// Queues raw terminal bytes, decoded as the host terminal's would be.
void queueTestInput(const std::string& bytes);
// Sets the clock: local date and time, hundredths of a second included.
void setTestTime(int year, int month, int day, int hour, int minute, int second,
                 int hundredths);
// Called whenever a wait would block in the memory console; it may queue keys
// or set the time. Without one, a wait for a key with none queued aborts the
// test, and a wait with a timeout moves the clock on by the timeout.
void setTestIdleHook(void (*hook)());
void setTestCommandRunner(void (*runner)(const Text& commandLine));
// What the next command hands back as its report; the session the last one
// was given; the folders taken on, "FOLDER PREVIOUS" each, oldest first.
void setTestReport(const std::string& report);
const InterpreterSession& testSessionGiven();
std::vector<std::string> testFolderChanges();
int testBeepCount();
int readScreenCharacter(int row, int column);
Text screenRowText(int row);  // the codes of one row, all its columns
// A text of CP437 codes as its bytes (a code beyond CP437 as "?"), for
// tests that build key bytes or names from texts.
std::string cp437Bytes(const Text& text);
// Test failures show texts in UTF-8.
std::ostream& operator<<(std::ostream& out, const Text& text);
bool cursorIsVisible();
int cursorShapeStart();
int cursorShapeStop();
bool wrapIsPending();
// The bytes the renderer sent since the last call (UTF-8, as to a terminal).
std::string takeTestOutput();
// Command output without a command: the emulator runs on the console from
// its cursor, as for a command; feeding returns the replies it owes.
void beginTestEmulation(bool plainTextShortcut = true);  // false: everything through the emulator
std::string feedTestEmulation(const std::string& bytes);
void endTestEmulation();
// Moves the test clock on.
void advanceTestClock(long long milliseconds);
// The history file: absent unless set; its bytes as the file would hold them,
// or a reason it cannot be read.
void setTestHistoryFile(const std::string& bytes);
void setTestHistoryFileUnreadable(const char* why);
std::string testHistoryFileBytes();
void advanceTestClockMicroseconds(long long microseconds);

// ---- A scripted command for the command run (memory_command.cpp) ----------------
// The next runCommand runs this script instead of the command runner: its
// steps in order, each waiting where it says; the script's end is the
// command's end. A command reads from its terminal's queue, which holds what
// the run wrote to it; what is left there at the end is read back.
struct TestCommandStep {
    enum Kind {
        Output,     // writes bytes to its terminal
        Type,       // the user types bytes on zerak's terminal
        ReadLine,   // waits in a read of a line, and takes it (line end included)
        ReadKeys,   // its terminal made non-canonical, waits for bytes and takes them all
        AwaitInput, // waits in a read until bytes are queued, and takes none
        Sleep,      // runs for milliseconds without reading
        Inject,     // pushes bytes into its own terminal's queue (TIOCSTI), as if typed there
        Resize,     // the user's terminal takes rows x columns
    };
    Kind kind;
    std::string bytes;
    long long milliseconds = 0;
    int rows = 0, columns = 0;
};
void setTestCommand(const std::vector<TestCommandStep>& steps);
// The sizes told to the command's terminal since the console was opened, and when.
struct TestCommandSize {
    long long timeMs;
    int rows, columns;
};
std::vector<TestCommandSize> testCommandTerminalSizes();
// What the last scripted command took from its terminal, and all that was
// written to it (what it took, then what it left).
std::string testCommandRead();
std::string testCommandWritten();
// Whether its terminal takes interrupt and quit keys as signals (on, as a
// shell leaves it); an interrupt ends the command and drops its queue.
void setTestCommandSignalKeys(bool on);
// How often the way out asked the last scripted command to end, forcefully
// or not; it takes only the forceful end.
int testCommandEndings(bool forcefully);
// Inside the memory console: a command starts with the session given, the
// command runner called when runner says (a run with no script); returns the
// report it hands back.
std::string runTestCommandRunner(const Text& line, const InterpreterSession& session, bool runner);

// Names for completion: the folders and their names as the file system would
// give them (UTF-8, each with whether it is a folder), the programs on PATH,
// a folder that is too slow to wait for, and HOME.
void setTestFolder(const std::string& folder, const std::vector<std::pair<std::string, bool>>& names);
void setTestPrograms(const std::vector<std::string>& names);
// Regular files that may be run, by path (for finding a plain line's program).
void setTestRunnableFiles(const std::vector<std::string>& paths);
void setTestSlowFolder(const std::string& folder);
void forgetTestFolders();
