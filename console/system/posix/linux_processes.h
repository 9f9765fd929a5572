// What only Linux tells about processes, from /proc: a process's facts from
// /proc/PID/stat, the list of processes, the clock of their start times,
// zerak's own file, and whether a command waits in a read of its terminal.
// No other file reads /proc: another system gets a file of its own for these.
#pragma once

#include <sys/types.h>

#include <string>

struct ProcessFacts {
    pid_t pid = 0, parent = 0, processGroup = 0, session = 0;
    char state = 0;  // 'T' stopped, 'S' sleeping, ...
    unsigned long long startTicks = 0;  // on the clock of ticksSinceBoot
};
// False when the process is gone. Safe in a signal handler (open, read, close).
bool readProcessFacts(pid_t pid, ProcessFacts& facts);
// The facts but the pid from the text of /proc/PID/stat; false when it is
// not whole. Safe in a signal handler.
bool parseProcessStat(const char* status, ProcessFacts& facts);
// Calls visit with every process's number until it returns false. Safe in a
// signal handler (open, getdents64, close).
void forEachProcess(bool (*visit)(pid_t pid, void* context), void* context);
// Now, on the clock of the processes' start times: clock ticks since boot.
unsigned long long ticksSinceBoot();
// The file zerak runs from; empty when it cannot be told.
std::string readExecutablePath();
// Whether a process under the interpreter waits in a read of the terminal
// named slaveName (or in poll, select or epoll with it as input). False when
// it cannot be told.
bool commandReadsTerminal(pid_t interpreter, const char* slaveName);
