// Whether a command waits in a read of its terminal: the processes under the
// interpreter, looked at in /proc, one of whose threads is blocked in read(2)
// on the pseudo-terminal, or waits in poll, select or epoll with the terminal
// as its input (an event loop, ssh). Keys typed ahead go to a command that
// reads lines only then, so that they are never echoed onto the output of
// one that does not read (the status line's "cd", a sleep).
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/system/posix/command.h"

namespace {

// A command line makes a handful of processes; a fork bomb is not looked through.
constexpr int processLimit = 64;

bool readSmallFile(const char* path, char* text, size_t size) {
    FILE* file = std::fopen(path, "re");
    if (!file) return false;
    size_t n = std::fread(text, 1, size - 1, file);
    std::fclose(file);
    text[n] = '\0';
    return n > 0;
}

// A thread waiting for any of several descriptors: which ones cannot be
// seen from outside, so its standard input stands for them.
bool waitsForDescriptors(long call) {
    // Not every architecture has the older calls.
    const long calls[] = {
        SYS_ppoll, SYS_pselect6, SYS_epoll_pwait,
#ifdef SYS_poll
        SYS_poll,
#endif
#ifdef SYS_select
        SYS_select,
#endif
#ifdef SYS_epoll_wait
        SYS_epoll_wait,
#endif
#ifdef SYS_epoll_pwait2
        SYS_epoll_pwait2,
#endif
    };
    for (long waiting : calls)
        if (call == waiting) return true;
    return false;
}

// The descriptor a thread waits to read, or -1 when it waits for no read.
int descriptorReadBy(pid_t process, const char* thread) {
    char path[320], text[256];
    std::snprintf(path, sizeof path, "/proc/%d/task/%s/syscall", static_cast<int>(process), thread);
    if (!readSmallFile(path, text, sizeof text)) return -1;
    char* end = nullptr;
    long call = std::strtol(text, &end, 10);
    if (end == text) return -1;  // "running"
    if (waitsForDescriptors(call)) return STDIN_FILENO;
    if (call != SYS_read && call != SYS_readv) return -1;
    long descriptor = std::strtol(end, nullptr, 16);
    return descriptor >= 0 && descriptor < 1 << 20 ? static_cast<int>(descriptor) : -1;
}

bool isTerminal(pid_t process, int descriptor, const char* slaveName) {
    char path[96], target[128];
    std::snprintf(path, sizeof path, "/proc/%d/fd/%d", static_cast<int>(process), descriptor);
    ssize_t n = readlink(path, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    // /dev/tty is the command's controlling terminal, which is ours (a
    // password prompt reads it).
    return std::strcmp(target, slaveName) == 0 || std::strcmp(target, "/dev/tty") == 0;
}

}  // namespace

bool commandReadsTerminal(pid_t interpreter, const char* slaveName) {
    pid_t pending[processLimit];
    int count = 0, looked = 0;
    pending[count++] = interpreter;
    while (count > 0 && looked < processLimit) {
        pid_t process = pending[--count];
        ++looked;
        char path[320];
        std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(process));
        DIR* threads = opendir(path);
        if (!threads) continue;
        bool reads = false;
        while (struct dirent* entry = readdir(threads)) {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
            int descriptor = descriptorReadBy(process, entry->d_name);
            if (descriptor >= 0 && isTerminal(process, descriptor, slaveName)) {
                reads = true;
                break;
            }
            char children[1024];
            std::snprintf(path, sizeof path, "/proc/%d/task/%s/children", static_cast<int>(process),
                          entry->d_name);
            if (!readSmallFile(path, children, sizeof children)) continue;
            for (char* cursor = children; *cursor != '\0';) {
                char* end = nullptr;
                long child = std::strtol(cursor, &end, 10);
                if (end == cursor) break;
                if (child > 0 && count < processLimit) pending[count++] = static_cast<pid_t>(child);
                cursor = end;
            }
        }
        closedir(threads);
        if (reads) return true;
    }
    return false;
}
