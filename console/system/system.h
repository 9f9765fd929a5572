// The only seam between the console layer and the machine it runs on: what
// the console's operations ask of the terminal, the keyboard, the clocks, the
// speaker and the command interpreter. system/posix/ implements it for zerak
// and zhelp; another side may stand in for it where no machine is wanted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/keys/key_stroke.h"
#include "console/model/datetime.h"

// ---- Clocks ----------------------------------------------------------------

long long monotonicMilliseconds();
long long monotonicMicroseconds();
LocalTime localTimeNow();

// ---- Opening the terminal ---------------------------------------------------

enum class TerminalKind {
    Host,   // zerak's own terminal: cleared at start, all of it ours
    Guest,  // a screen drawn by someone else: only written cells are sent
};
// What the terminal is and can do, as the system found it; the console
// decides what to make of it.
struct TerminalFacts {
    bool described = false;        // terminfo knows it: what follows is its word
    bool cursorAddressing = true;  // cup (a terminal without it cannot show a screen)
    int colours = 0;               // 0 when terminfo does not say
    std::string hideCursor;        // empty when terminfo does not say
    std::string showCursor;
    bool cursorStyles = false;     // terminfo's Ss
    std::string cursorStyleReset;  // terminfo's Se, empty when it does not say
    bool erasesInColour = false;   // bce
    std::vector<std::string> keySequences;  // key strings, with the PC scan codes they stand for
    std::vector<int> keyScanCodes;
    bool backspaceIsBS = false;    // its Backspace sends BS
    bool sized = false;            // its size can be told
    int rows = 0, columns = 0;
    bool utf8 = true;              // the locale's character set
    std::string term;              // TERM
    bool termSet = false;
    bool tmux = false, sty = false;  // whether TMUX and STY are set
};
// Finds out what the terminal on standard input and output is; false (and
// why, on standard error) when there is none.
bool describeTerminal(TerminalKind kind, TerminalFacts& facts);
// Takes the terminal over: its raw modes, the signal handlers; zerak's own
// (Host) gets firstBytes (its old contents pushed to its scrollback, its
// screen cleared, bracketed paste asked for). The way out's bytes are
// prepared before (prepareTerminalRestore). False (and why) when its modes
// cannot be set.
bool takeTerminalOver(TerminalKind kind, const std::string& firstBytes);
// COMSPEC names the bundled interpreter beside zerak, unless it names one.
void nameBundledInterpreter();

// ---- Terminal ----------------------------------------------------------------

// Sends the bytes of a frame to the terminal: gathered in order with what
// follows and written at once before zerak next waits or sleeps, or on its
// way out, before the way out's own bytes.
void sendToTerminal(const std::string& bytes);
// Where the terminal's cursor is left when zerak gives the terminal back.
enum class TerminalExit {
    AtCursor,     // at the console's cursor (the program put it where it ends)
    BelowScreen,  // at the start of a fresh line below all the console drew
};
// The bytes the terminal is sent on every way out (one for each exit) and
// when it returns after a stop, made by the console from its state
// (console/host/) and handed over again whenever that changes; so the way
// out, a signal handler's included, only writes what is ready.
constexpr int terminalRestoreSize = 256;
struct TerminalRestore {
    char atCursor[terminalRestoreSize];
    int atCursorLength = 0;
    char belowScreen[terminalRestoreSize];
    int belowScreenLength = 0;
    std::string onReturn;  // after a stop, once the terminal is zerak's again
};
void prepareTerminalRestore(const TerminalRestore& restore);
// Gives the terminal its own modes back and sends the prepared bytes of exit
// (the cursor put as it says, visible, in the terminal's default shape).
// Idempotent and safe in a signal handler; the terminal stays usable after it.
void restoreTerminal(TerminalExit exit);

// The terminal's size in rows and columns; false when it cannot be told.
bool readTerminalSize(int& rows, int& columns);
// What happened to the terminal since this was last asked: its size changed
// (SIGWINCH), or it came back after a stop, its modes set again.
struct TerminalChange {
    bool resized = false;
    bool continued = false;
};
TerminalChange takeTerminalChange();

// ---- What the terminal is told besides the screen ------------------------------

// The names the terminal goes by (TERM, and TMUX and STY when it runs inside
// one of them; empty when unset), this machine's name, and ZERAK_CLIPBOARD
// as the user set it.
struct HostNames {
    std::string term, tmux, sty, machine, clipboard;
};
HostNames hostNames();
// Zerak's own current folder, as the system names it (empty when it cannot).
std::string currentFolder();

// ---- Folders for completion ------------------------------------------------------
// The console decides which reading of a folder serves a look-up and when
// its names may be kept (console/completion/); the system opens, stamps and
// reads folders, on a thread it starts.

// One name as the file system gives it (UTF-8 bytes) and whether it is a folder.
using FoundName = std::pair<std::string, bool>;
// What says that a folder is as it was: its identity, its size and its times
// (any change of its names changes its modification time, and its change
// time), the times in nanoseconds of the file system's clock.
struct FolderStamp {
    unsigned long long device = 0, node = 0;
    long long size = 0;
    long long modifiedNs = 0, changedNs = 0;
};
// A folder opened for reading, stamped as it was opened.
struct OpenFolder {
    std::intptr_t handle = -1;
    FolderStamp stamp;
    long long entriesHint = 0;  // about how many names it holds (0: unknown)
};
// How a folder's names were read: when (the file system's clock, as the
// stamp's times), and whether a name's kind came from what a link points to,
// which can change with no change to the folder.
struct FolderReading {
    long long readAtNs = 0;
    bool kindFromTarget = false;
};
// Opens the folder at path (absolute) and stamps it; false when it cannot.
bool openFolder(const std::string& path, OpenFolder& folder);
// Reads its names (appended), each with whether it is a folder, and closes
// it; false when its names cannot be read.
bool readOpenFolder(OpenFolder& folder, std::vector<FoundName>& names, FolderReading& reading);
void closeOpenFolder(OpenFolder& folder);
// The files in the folder that this user can run (appended, none a folder);
// false when the folder cannot be read.
bool readProgramNames(const std::string& path, std::vector<FoundName>& names);
// Runs work on a thread of its own, which takes no signals; false when no
// thread can start.
bool startListingThread(std::function<void()> work);
// The folder as the system names it from its root ("" the current one);
// empty when the current folder cannot be told.
std::string absoluteFolderName(const std::string& folder);
// The folders programs are looked for in (PATH), split at searchPathSeparator.
std::string programSearchPath();
constexpr char searchPathSeparator = ':';
// The user's home folder (HOME), empty when unset.
std::string homeFolderName();

// ---- Keyboard ------------------------------------------------------------------

// Sleeps until the terminal has bytes, a signal comes or timeoutMilliseconds
// pass (0: no wait; negative: no timeout), and reads what it has: the count
// (0: nothing came). A terminal that has gone ends zerak.
std::size_t waitForTypedBytes(int timeoutMilliseconds, char* bytes, std::size_t size);

// The bytes that ask the terminal to send more than keys: what a running
// command asked of its own terminal (the mouse's reports, focus reports, the
// keypad's application forms), so that it can be passed on; none of it at
// the prompt. Apart from the screen's bytes; every way out turns it off again.
void sendInputModes(const std::string& bytes);

// ---- Sleeping ---------------------------------------------------------------------

void sleepMilliseconds(long long milliseconds);

// ---- A command's channel -------------------------------------------------------
// The console runs one command at a time (console/run/); the system gives it
// a terminal of its own and tells what happens on it. Every call here reports
// or does one thing; what to make of it is decided above.

// What the lines before handed back, kept by the console and given to every
// start of the interpreter; until a line has handed the state back, the
// interpreter starts in zerak's own.
struct InterpreterSession {
    bool environmentKnown = false;
    // NAME=value, without the variables of one run (zcmd/protocol.h), which
    // each run takes from zerak's own environment.
    std::vector<std::string> environment;
    int fileMask = -1;  // -1: zerak's own
    std::string aliasDefinitions;  // for the interpreter to make before the line, empty: none
};

// What the system passes to a start: in all (arguments, environment and
// what each entry costs besides its bytes), and in one variable.
struct StartLimits {
    std::size_t total = 0;
    std::size_t eachVariable = 0;
    std::size_t eachEntryCost = 0;
};
StartLimits startLimits();
// Goes on in the folder a line ended in, with the one before it for "cd -";
// nothing changes when the folder cannot be entered.
void changeFolder(const std::string& folder, const std::string& previousFolder);

// Whether interpreter names the zcmd that came with zerak (beside it).
bool isBundledInterpreter(const std::string& interpreter);
// The folder zcmd's bare "cd" prints when it can be told without asking it:
// $PWD while it names the current folder. False otherwise.
bool folderAsCdPrintsIt(std::string& folder);

// Whether the file at path may be run by this user, and whether it is a
// regular file (for finding a program as the bundled interpreter does).
bool canRunFile(const char* path);
bool isRegularFile(const char* path);
// zerak's own environment (NAME=value each, UTF-8, ending in a null
// pointer), and the folder of zerak's own file (empty when it cannot be
// told): the console makes each start's environment from them.
const char* const* ownEnvironment();
const std::string& zeraksOwnFolder();

struct CommandStart {
    std::string interpreter;             // as COMSPEC names it
    std::vector<std::string> arguments;  // UTF-8, the interpreter's name first
    std::vector<std::string> environment;  // NAME=value, UTF-8, as the console made it
    // A program the console found the line to name, started in the
    // interpreter's place with these words (no report comes from it); empty:
    // the interpreter runs the line. One that does not start is left to the
    // interpreter, which says why.
    std::string program;
    std::vector<std::string> programWords;
    Text line;                           // the line as typed (empty: interactive)
    int rows = 25, columns = 80;         // the size of its terminal
    int startColumn = 1;                 // where its output starts on the cursor's row
};
// Starts the interpreter on a terminal of its own, with the environment and
// the file mode mask of the session the lines before handed back; a failure ends zerak with its error number.
void startCommand(const CommandStart& start, const InterpreterSession& session);
// Once the command is on its way: what the last command left is let go, and
// the next command's terminal is made ready.
void prepareForNextCommand();
// What the last command left (its terminal) is let go, before a wait for a key.
void releaseLastCommand();

struct RunEvents {
    bool keys = false;              // the user's terminal has bytes (or has gone)
    bool output = false;            // the command has written (or its terminal hung up)
    bool commandWritable = false;   // the command's terminal takes more input
    bool terminalWritable = false;  // the user's terminal takes more of a frame that waits
    bool signalled = false;         // the command may have ended, the size may have changed
    bool failed = false;            // the wait itself failed
};
// Sleeps until one of the events or timeoutMicroseconds (negative: none).
// Output, room for input and keys are waited for only when asked; keys not
// asked for wait in the user's terminal.
RunEvents waitForRunEvents(long long timeoutMicroseconds, bool wantOutput, bool wantToWrite, bool wantKeys);
// Bytes the user typed while the command runs (0: none now); a terminal that
// has gone hangs up the command and ends zerak.
std::size_t readTypedBytes(char* bytes, std::size_t size);
// What the command wrote: the count, 0 when nothing waits now, -1 at its end
// or on an error.
long readCommandOutput(char* bytes, std::size_t size);
// Writes to the command's terminal; the count it took (0: it is full).
std::size_t writeToCommand(const char* bytes, std::size_t length);

// The modes the command set on its terminal, as far as the console acts on them.
struct CommandModes {
    bool linesAtATime = true;   // its line discipline gathers lines (canonical)
    bool signalKeys = true;     // interrupt, quit and suspend act at once
    bool flowControl = false;   // stop and start halt and resume its output
    unsigned char interrupt = 3, quit = 28, suspend = 26, stop = 19, start = 17;
    unsigned char endOfFile = 4;  // kept in the queue as a zero byte once made non-canonical
    // The line editing keys, as far as they act (0: not at all): what they
    // take from a line that waits unread.
    unsigned char eraseKey = 0x7f, killKey = 21, wordEraseKey = 23, literalNextKey = 22;
    unsigned char erase = 0x7f;   // what it takes for Backspace (DEL when it has none)
};
// False when they cannot be read.
bool readCommandModes(CommandModes& modes);
// Whether one of the command's processes waits in a read of its terminal with
// nothing unread there (costly: asked at intervals). False when it cannot be told.
bool commandWaitsForInput();
// The user typed a key that signals: what the command has stopped is continued
// so that the key can act.
void continueStoppedCommand();
// The way out of a command that no key ends. Not forcefully: SIGTERM to the
// foreground process group of its terminal (continued, so that a stopped
// process takes it). Forcefully: SIGKILL to each process of that group but
// the interpreter, which then hands back what the line finished with as
// after an interrupt; to the interpreter too when nothing else is left.
void endCommandProcesses(bool forcefully);
// After a signal: whether the interpreter has ended (one that stopped is continued).
bool commandHasEnded();
// How the interpreter that ended last ended: its exit status, or 128 and the
// signal that ended it.
int lastCommandStatus();
// The command's output is all read: signals no longer go to it.
void commandIsOver();
// What the command left unread on its terminal is made readable, as raw
// bytes (its line discipline no longer gathers lines, reads do not wait);
// false when it cannot be read back.
bool openUnreadInput();
// Reads what is there of it now: the count, 0 when nothing is there now.
std::size_t readUnreadInput(char* bytes, std::size_t size);
// The report of what the interpreter finished with (empty when none came).
std::string takeCommandReport();
// The command's terminal is let go (kept for a job that still holds it).
void retireCommand();
// A frame of the command's output that the terminal need not take at once:
// what it does not take now waits, and sendToTerminal sends it first.
void sendFrameWithoutWaiting(const std::string& bytes);
bool terminalHasUnsentOutput();
// Sends what the terminal takes of it now; true when nothing is left.
bool sendUnsentOutput();
// The running command's terminal (so that it gets SIGWINCH) and the next
// one's take the console's new size.
void resizeCommandTerminal(int rows, int columns);
