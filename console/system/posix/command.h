// A command's run on a pseudo-terminal, shared by the rooms that make it up:
// the pseudo-terminal pool, the start (environment and spawn), the keys typed
// ahead, the folder hand-back and stopped processes, and the run itself.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "console/console.h"

constexpr int folderReportDescriptor = 9;  // zcmd writes the final folder here

// A pseudo-terminal for a command, and the pipe on which zcmd reports the
// folder it finished in.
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
std::vector<std::string> commandEnvironment();
// The error number for a failure of posix_spawn to start the interpreter.
int errorNumberForStart(int error, const char* path);
// Starts the interpreter in a session of its own on the terminal; a failure
// ends zerak with its error number.
pid_t spawnInterpreter(const CommandTerminal& terminal, std::vector<char*>& argv,
                       std::vector<char*>& envp);

// ---- What passes besides the output (type_ahead.cpp, folder_handback.cpp,
// stopped_processes.cpp) ----------------------------------------------------------
void recoverTypeAhead(int slaveDescriptor, long long lastKeysWritten);
void takeOnFolder(int reportDescriptor);
bool typedASignalKey(const char* bytes, size_t length);
void continueStoppedProcesses(pid_t group);
