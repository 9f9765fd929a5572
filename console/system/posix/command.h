// A command on a pseudo-terminal, shared by the files of the command channel:
// the pseudo-terminal pool, the start (environment and spawn), the folder
// hand-back, stopped processes and whether the command reads.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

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
// A ready pseudo-terminal of rows x columns for the next command; fails with
// the error number when none can be opened.
CommandTerminal takeCommandTerminal(int rows, int columns);
// Opens the next command's terminal while this one runs.
void prepareNextCommandTerminal();
// Keeps a finished command's terminal until the next command has started or
// zerak waits for a key (closeRetiredCommandTerminal).
void retireCommandTerminal(const CommandTerminal& terminal);
// Closes the pseudo-terminal of the last command, if it is still open.
void closeRetiredCommandTerminal();

// ---- Starting (command_start.cpp) ----------------------------------------------
// The error number for a failure of posix_spawn to start the interpreter.
int errorNumberForStart(int error, const char* path);
// Starts the interpreter in a session of its own on the terminal, with the
// file mode mask (-1: zerak's); a failure ends zerak with its error number.
pid_t spawnInterpreter(const CommandTerminal& terminal, std::vector<char*>& argv,
                       std::vector<char*>& envp, int fileMask);
// Starts a program in the interpreter's place (the console found that the
// line only names it), with no report descriptor: its pid, or 0 when it does
// not start, which leaves the line to the interpreter.
pid_t spawnProgram(const CommandTerminal& terminal, const std::string& program, std::vector<char*>& words,
                   std::vector<char*>& envp, int fileMask);

// ---- What passes besides the output (report.cpp,
// stopped_processes.cpp) -------------------------------------

// What the interpreter wrote to its report file; empty when it is more than
// any whole report can be.
std::string readReport(int reportDescriptor);
void continueStoppedProcesses(pid_t group);
// Sends SIGKILL to every process of the group but spared; how many there were.
int killProcessGroupBut(pid_t group, pid_t spared);
