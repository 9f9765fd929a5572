// The pseudo-terminal pool. Opening and closing a pseudo-terminal costs about
// as much as starting a small program, and every line typed runs two
// commands. So the next command's terminal is opened while a command runs,
// and a finished command's terminal is closed once the next command has
// started or zerak waits for a key: neither stands between one command and
// the next. A terminal that a job of its line still holds is not closed but
// held (held_terminals.cpp).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/errors.h"
#include "console/system/posix/command.h"
#include "console/system/posix/posix.h"

namespace {

void closeCommandTerminal(CommandTerminal& terminal) {
    for (int fd : {terminal.master, terminal.slave, terminal.reportRead, terminal.reportWrite})
        if (fd >= 0) close(fd);
    terminal = CommandTerminal();
}

// A file for the interpreter's report, in memory where the system has such
// files, else an unnamed one in the temporary folder. A pipe would not do: a
// report larger than a pipe holds would wait for a reader that reads only
// once the interpreter has ended.
int openReportFile() {
#ifdef MFD_CLOEXEC
    int inMemory = memfd_create("zerak-report", MFD_CLOEXEC);
    if (inMemory >= 0) return inMemory;
#endif
    const char* folder = getenv("TMPDIR");
    std::string name = std::string(folder && *folder ? folder : "/tmp") + "/zerak-report-XXXXXX";
    int file = mkostemp(name.data(), O_CLOEXEC);
    if (file >= 0) unlink(name.c_str());
    return file;
}

// The size the next command's terminal is opened with: the last command's.
int terminalRows = 25, terminalColumns = 80;

// 0, or the error number for the failure.
int openCommandTerminal(CommandTerminal& terminal) {
    struct winsize size = {static_cast<unsigned short>(terminalRows), static_cast<unsigned short>(terminalColumns), 0, 0};
    if (openpty(&terminal.master, &terminal.slave, terminal.slaveName, nullptr, &size) != 0)
        return errno == EMFILE || errno == ENFILE ? errorTooManyFiles : errorInternal;
    fcntl(terminal.master, F_SETFD, FD_CLOEXEC);
    fcntl(terminal.slave, F_SETFD, FD_CLOEXEC);
    fcntl(terminal.master, F_SETFL, fcntl(terminal.master, F_GETFL) | O_NONBLOCK);
    // Two descriptors of one file: the interpreter gets the one, zerak reads
    // the other from its start.
    terminal.reportWrite = openReportFile();
    terminal.reportRead = terminal.reportWrite < 0 ? -1 : fcntl(terminal.reportWrite, F_DUPFD_CLOEXEC, 0);
    if (terminal.reportRead < 0) {
        closeCommandTerminal(terminal);
        return errorTooManyFiles;
    }
    return 0;
}

// What zerak opens while a line runs, besides the line's terminal: files of
// /proc, two at a time, and the folder report. Held job terminals give way to
// them, and the next line's terminal is opened ahead only where they leave
// room: holding a job's terminal never costs the shell a line.
constexpr int descriptorsKeptFree = 3;

bool descriptorsAreFree() {
    int probes[descriptorsKeptFree];
    int opened = 0;
    while (opened < descriptorsKeptFree) {
        int probe = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (probe < 0) break;
        probes[opened++] = probe;
    }
    for (int i = 0; i < opened; ++i) close(probes[i]);
    return opened == descriptorsKeptFree;
}

CommandTerminal spareTerminal;
CommandTerminal retiredTerminal;
int runningTerminalMaster = -1;  // the terminal of the command that runs

}  // namespace

CommandTerminal takeCommandTerminal(int rows, int columns) {
    CommandTerminal terminal;
    if (rows != terminalRows || columns != terminalColumns) resizeCommandTerminal(rows, columns);
    if (spareTerminal.master >= 0) {
        terminal = spareTerminal;
        spareTerminal = CommandTerminal();
    } else {
        // Short of descriptors: the last line's terminal goes now, and the
        // jobs' terminals held longest give way.
        closeRetiredCommandTerminal();
        int error;
        while ((error = openCommandTerminal(terminal)) == errorTooManyFiles && letGoOfOldestHeldTerminal()) {}
        if (error != 0) failWithError(error, "runCommand");
    }
    while (!descriptorsAreFree() && letGoOfOldestHeldTerminal()) {}
    runningTerminalMaster = terminal.master;
    return terminal;
}

void prepareNextCommandTerminal() {
    if (openCommandTerminal(spareTerminal) != 0) spareTerminal = CommandTerminal();
    else if (!descriptorsAreFree()) closeCommandTerminal(spareTerminal);
}

void retireCommandTerminal(const CommandTerminal& terminal) {
    noteCommandSessionEnded(terminal.session);
    retiredTerminal = terminal;
    runningTerminalMaster = -1;
}

void resizeCommandTerminal(int rows, int columns) {
    terminalRows = rows;
    terminalColumns = columns;
    struct winsize size = {static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    for (int master : {runningTerminalMaster, spareTerminal.master})
        if (master >= 0) ioctl(master, TIOCSWINSZ, &size);
}

void closeRetiredCommandTerminal() {
    if (retiredTerminal.master < 0) return;
    // Once zerak's own end is closed, the master hangs up unless something
    // the command left behind (a background job) still holds the terminal.
    close(retiredTerminal.slave);
    retiredTerminal.slave = -1;
    struct pollfd master = {retiredTerminal.master, 0, 0};
    if (retiredTerminal.session > 0 && poll(&master, 1, 0) >= 0 && !(master.revents & POLLHUP)) {
        holdTerminal(retiredTerminal.master, retiredTerminal.session);
        retiredTerminal.master = -1;
    }
    closeCommandTerminal(retiredTerminal);
}
