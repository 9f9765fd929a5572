// zcmd's system calls through the C library: musl where it is present, the
// system's C library otherwise. Only C headers, so that it builds on musl's.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include "zcmd/system.h"

extern char** environ;

namespace zcmd::sys {

namespace {
long orError(long result) { return result < 0 ? -errno : result; }
}  // namespace

long write(int fd, const void* bytes, size_t length) { return orError(::write(fd, bytes, length)); }

int execve(const char* path, char* const argv[], char* const environment[]) {
    return static_cast<int>(orError(::execve(path, argv, environment)));
}

int identify(const char* path, unsigned long& device, unsigned long& inode, bool& regular) {
    struct stat status {};
    if (stat(path, &status) != 0) return -errno;
    device = status.st_dev;
    inode = status.st_ino;
    regular = S_ISREG(status.st_mode);
    return 0;
}

int terminalColumns(int fd) {
    struct winsize size {};
    return ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

int canExecute(const char* path) { return static_cast<int>(orError(access(path, X_OK))); }

long currentFolder(char* buffer, size_t size) {
    if (getcwd(buffer, size) == nullptr) return -errno;
    return static_cast<long>(strlen(buffer) + 1);  // with the null, as the system call counts
}

bool descriptorIsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

int close(int fd) { return static_cast<int>(orError(::close(fd))); }

int duplicate(int from, int to) { return static_cast<int>(orError(dup2(from, to))); }

int openForWriting(const char* path) { return static_cast<int>(orError(open(path, O_WRONLY | O_CLOEXEC))); }

bool leadsSession() { return getsid(0) == getpid(); }

long ownPath(char* buffer, size_t size) {
    ssize_t length = readlink("/proc/self/exe", buffer, size - 1);
    if (length < 0) return -errno;
    buffer[length] = '\0';
    return length;
}

void takeTerminalForeground() {
    int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) return;
    // A process group of its own is not in the foreground yet: the switch
    // would stop it with SIGTTOU.
    signal(SIGTTOU, SIG_IGN);
    if (setpgid(0, 0) == 0) tcsetpgrp(terminal, getpid());
    ::close(terminal);
}

void exit(int status) { _exit(status); }

}  // namespace zcmd::sys

int main(int argc, char** argv) { return zcmd::runZcmd(argc, argv, environ); }
