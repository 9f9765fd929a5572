// What zcmd asks of the system: a handful of calls, each returning -errno on
// failure, served by the C library (system_libc.cpp). zcmd starts for every
// command and every status line, so it is built static, on musl where that
// is present.
#pragma once

#include <stddef.h>

namespace zcmd {

// The program proper: zcmd.cpp. Returns the exit status, when it does not exec.
int runZcmd(int argc, char** argv, char** environment);

namespace sys {

long write(int fd, const void* bytes, size_t length);
int execve(const char* path, char* const argv[], char* const environment[]);
// The device and inode of a file, and whether it is a regular file.
int identify(const char* path, unsigned long& device, unsigned long& inode, bool& regular);
int canExecute(const char* path);  // 0 when the file may be executed
long currentFolder(char* buffer, size_t size);
int terminalColumns(int fd);  // the width of the terminal on fd, 0 when it is none
bool descriptorIsOpen(int fd);
int close(int fd);
int duplicate(int from, int to);  // to becomes a copy of from, kept across exec
int openForWriting(const char* path);  // a new descriptor, closed on exec
// True when this process leads its session (zerak starts zcmd so).
bool leadsSession();
// zcmd's own file, written into buffer; its length, or -errno.
long ownPath(char* buffer, size_t size);
// Hands the controlling terminal's foreground over to a process group of
// this process's own, which is empty once it has ended.
void takeTerminalForeground();
[[noreturn]] void exit(int status);

}  // namespace sys
}  // namespace zcmd
