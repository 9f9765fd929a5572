// What only Linux tells about processes, read from /proc: a process's facts
// from /proc/PID/stat (parsed here only), the list of processes, the clock of
// their start times, zerak's own file, and whether a command waits in a read
// of its terminal: one of its threads blocked in read(2) on the
// pseudo-terminal, or waiting in poll, select or epoll with the terminal as
// its input (an event loop, ssh). Keys typed ahead go to a command that reads
// lines only then, so that they are never echoed onto the output of one that
// does not read (the status line's "cd", a sleep).
#include "console/system/posix/linux_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// ---- A process's facts and the list of processes ------------------------------

namespace {

// "/proc/PID/stat" built without the C library's formatting, which a signal
// handler may not call.
void statPath(pid_t pid, char* path) {
    const char prefix[] = "/proc/";
    int length = 0;
    for (const char* c = prefix; *c; ++c) path[length++] = *c;
    char digits[16];
    int count = 0;
    unsigned long value = pid > 0 ? static_cast<unsigned long>(pid) : 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 15);
    while (count > 0) path[length++] = digits[--count];
    for (const char* c = "/stat"; *c; ++c) path[length++] = *c;
    path[length] = '\0';
}

}  // namespace

// "pid (name) state ppid pgrp session ..." with the start time the 22nd
// field; the name may hold anything, so the fields are read after the last ")".
bool parseProcessStat(const char* status, ProcessFacts& facts) {
    const char* field = std::strrchr(status, ')');
    if (!field) return false;
    unsigned long long numbers[22] = {};
    // Field 3 is the state, just after ") "; fields 4 to 22 are numbers.
    for (int number = 3; number <= 22; ++number) {
        while (*field && *field != ' ') ++field;
        if (*field == '\0') return false;
        ++field;
        if (number == 3) facts.state = *field;
        bool negative = *field == '-';
        if (negative) ++field;
        unsigned long long value = 0;
        for (; *field >= '0' && *field <= '9'; ++field) value = value * 10 + static_cast<unsigned>(*field - '0');
        numbers[number - 1] = negative ? 0 : value;
    }
    facts.parent = static_cast<pid_t>(numbers[3]);
    facts.processGroup = static_cast<pid_t>(numbers[4]);
    facts.session = static_cast<pid_t>(numbers[5]);
    facts.startTicks = numbers[21];
    return true;
}

bool readProcessFacts(pid_t pid, ProcessFacts& facts) {
    char path[48];
    statPath(pid, path);
    int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    static char status[1024];
    ssize_t got = read(descriptor, status, sizeof status - 1);
    close(descriptor);
    if (got <= 0) return false;
    status[got] = '\0';
    facts.pid = pid;
    return parseProcessStat(status, facts);
}

void forEachProcess(bool (*visit)(pid_t pid, void* context), void* context) {
    int processes = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (processes < 0) return;
    static char entries[8192];
    ssize_t length;
    bool more = true;
    while (more && (length = getdents64(processes, entries, sizeof entries)) > 0) {
        for (ssize_t offset = 0; more && offset < length;) {
            auto* entry = reinterpret_cast<struct dirent64*>(entries + offset);
            offset += entry->d_reclen;
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
            pid_t pid = 0;
            for (const char* c = entry->d_name; *c >= '0' && *c <= '9'; ++c) pid = pid * 10 + (*c - '0');
            more = visit(pid, context);
        }
    }
    close(processes);
}

unsigned long long ticksSinceBoot() {
    struct timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    long perSecond = sysconf(_SC_CLK_TCK);
    if (perSecond <= 0) perSecond = 100;
    unsigned long long ticks = static_cast<unsigned long long>(perSecond);
    return static_cast<unsigned long long>(now.tv_sec) * ticks +
           static_cast<unsigned long long>(now.tv_nsec) / (1000000000ULL / ticks);
}

std::string readExecutablePath() {
    char bytes[4096];
    ssize_t length = readlink("/proc/self/exe", bytes, sizeof bytes - 1);
    return length <= 0 ? std::string() : std::string(bytes, static_cast<size_t>(length));
}
