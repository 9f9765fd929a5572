// A command's run on a pseudo-terminal, shared by the rooms that make it up:
// the pseudo-terminal pool, the start (environment and spawn), the keys typed
// ahead, the folder hand-back and stopped processes, and the run itself.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/system/system.h"

// A pseudo-terminal for a command, and the file in which zcmd reports what it
// finished with (a file, not a pipe: a report of any size is written whole
// before zerak reads it, once the interpreter has ended).
struct CommandTerminal {
    int master = -1, slave = -1;
    char slaveName[128] = "";
    int reportRead = -1, reportWrite = -1;
    pid_t session = 0;  // the interpreter's, once started on it
};

// ---- The pool (command_terminals.cpp) -----------------------------------------
// A ready pseudo-terminal for the next command; fails with the error number
// when none can be opened.
CommandTerminal takeCommandTerminal();
// Opens the next command's terminal while this one runs.
void prepareNextCommandTerminal();
// Keeps a finished command's terminal until the next command has started or
// zerak waits for a key (closeRetiredCommandTerminal).
void retireCommandTerminal(const CommandTerminal& terminal);

// ---- Starting (command_start.cpp) ----------------------------------------------
// The interpreter's environment: the session's, the variables of one run
// from zerak's own (all of zerak's until a line has handed the state back).
std::vector<std::string> commandEnvironment(const InterpreterSession& session);
// Whether NAME=value names a variable of one run (zcmd/protocol.h).
bool isOneRunVariable(const char* variable);
// The error number for a failure of posix_spawn to start the interpreter.
int errorNumberForStart(int error, const char* path);
// Starts the interpreter in a session of its own on the terminal, with the
// file mode mask (-1: zerak's); a failure ends zerak with its error number.
pid_t spawnInterpreter(const CommandTerminal& terminal, std::vector<char*>& argv,
                       std::vector<char*>& envp, int fileMask);

// ---- What passes besides the output (type_ahead.cpp, report.cpp,
// stopped_processes.cpp, terminal_readers.cpp) -------------------------------------

// Bytes on their way to a command, or written to it: what they are and when
// they were read from the keyboard, so that what the command leaves unread
// comes back as the keys they were (the emulator's replies are no keys).
enum class InputKind : unsigned char { Typed, Pasted, Reply };
struct InputPiece {
    std::string bytes;
    InputKind kind = InputKind::Typed;
    long long timeMs = 0;    // when it was read from the keyboard
    bool wholeKeys = false;  // it ends at the end of a key (keys zerak had decoded)
};
// What was written to the command, newest last, kept to about what its
// terminal's queue can hold.
struct InputRecord {
    std::deque<InputPiece> pieces;
    std::size_t bytes = 0;
    void add(const InputPiece& piece);
};

// Reads back what the command left unread on its terminal (written lists what
// went to it) and gives the keys among it to the key decoder, each as of when
// it was typed; the emulator's replies among it are dropped.
void recoverTypeAhead(int slaveDescriptor, long long lastKeysWritten, const InputRecord& written);
// Decodes pieces that were never written (held up behind held keys).
void decodeUnsentPieces(const std::deque<InputPiece>& pieces);
// Whether a process under the interpreter waits in a read of the terminal
// named slaveName. False when it cannot be told.
bool commandReadsTerminal(pid_t interpreter, const char* slaveName);
// What the interpreter wrote to its report file; empty when it is more than
// any whole report can be.
std::string readReport(int reportDescriptor);
bool typedASignalKey(const char* bytes, size_t length);
void continueStoppedProcesses(pid_t group);
