// Terminals held for what outlived its line: a background job keeps the
// pseudo-terminal of its line open after the interpreter has ended. Such a
// terminal is neither reused nor closed (its job would lose its output), but
// kept here with the session that ran on it; what it writes is read and
// dropped, so that it never blocks and never reaches a later screen. At
// zerak's end, what still runs in those sessions is hung up, as a closing
// terminal does.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/system/posix/posix.h"

namespace {

struct HeldTerminal {
    int master = -1;
    pid_t session = 0;
};

HeldTerminal heldTerminals[heldTerminalLimit];
int heldCount = 0;  // the table holds its terminals in the order they came
bool hangUpAtExit = false;
// The sessions of the commands, held or not: at zerak's end what still runs in
// them is hung up, also where its terminal was let go earlier. A session is
// forgotten once nothing runs in it any more (every line leaves two behind,
// its own and the status line's), so that a job's session is kept however
// many lines follow it, and an ended session's number, which a later process
// may take, is never hung up.
constexpr int rememberedSessionLimit = 256;
pid_t rememberedSessions[rememberedSessionLimit];
int rememberedCount = 0;

void release(int index) {
    close(heldTerminals[index].master);
    for (int i = index; i + 1 < heldCount; ++i) heldTerminals[i] = heldTerminals[i + 1];
    --heldCount;
    heldTerminals[heldCount] = HeldTerminal();
}

// What a background job writes once its line has ended goes nowhere.
// Returns false once nobody holds the terminal any more.
bool drain(int master) {
    static char discarded[16384];
    for (int reads = 0; reads < 16; ++reads) {
        ssize_t n = read(master, discarded, sizeof discarded);
        if (n > 0) continue;
        return n < 0 && (errno == EAGAIN || errno == EINTR);
    }
    return true;
}

void hangUpAtZeraksEnd() { hangUpHeldTerminals(); }

bool rememberedSession(pid_t session) {
    if (session <= 0) return false;
    for (int i = 0; i < rememberedCount; ++i)
        if (rememberedSessions[i] == session) return true;
    return false;
}

// The session of a process from /proc/PID/stat ("pid (name) state ppid pgrp
// session ..."; the name may hold anything, so it is read after the last ")").
pid_t sessionOf(const char* pid) {
    char path[64] = "/proc/";
    size_t length = 6;
    for (; *pid && length < 40; ++pid) path[length++] = *pid;
    std::memcpy(path + length, "/stat", 6);
    int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return 0;
    static char status[1024];
    ssize_t got = read(descriptor, status, sizeof status - 1);
    close(descriptor);
    if (got <= 0) return 0;
    status[got] = '\0';
    const char* field = std::strrchr(status, ')');
    if (!field) return 0;
    for (int spaces = 0; *field && spaces < 4; ++field)
        if (*field == ' ') ++spaces;
    pid_t session = 0;
    for (; *field >= '0' && *field <= '9'; ++field) session = session * 10 + (*field - '0');
    return session;
}

// Keeps the remembered sessions that still have a process in them.
void forgetEndedSessions() {
    bool alive[rememberedSessionLimit] = {};
    int processes = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (processes < 0) return;
    static char entries[8192];
    ssize_t length;
    while ((length = getdents64(processes, entries, sizeof entries)) > 0) {
        for (ssize_t offset = 0; offset < length;) {
            auto* entry = reinterpret_cast<struct dirent64*>(entries + offset);
            offset += entry->d_reclen;
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
            pid_t session = sessionOf(entry->d_name);
            for (int i = 0; i < rememberedCount; ++i)
                if (rememberedSessions[i] == session) alive[i] = true;
        }
    }
    close(processes);
    int kept = 0;
    for (int i = 0; i < rememberedCount; ++i)
        if (alive[i]) rememberedSessions[kept++] = rememberedSessions[i];
    rememberedCount = kept;
}

}  // namespace

void holdTerminal(int master, pid_t session) {
    if (heldCount == heldTerminalLimit) release(0);  // the oldest job loses its terminal
    heldTerminals[heldCount++] = {master, session};
    rememberCommandSession(session);
}

bool letGoOfOldestHeldTerminal() {
    if (heldCount == 0) return false;
    release(0);
    return true;
}

void rememberCommandSession(pid_t session) {
    if (session <= 0 || rememberedSession(session)) return;
    if (rememberedCount == rememberedSessionLimit) forgetEndedSessions();
    // With the table full of live sessions, the oldest gives way.
    if (rememberedCount == rememberedSessionLimit) {
        for (int i = 1; i < rememberedCount; ++i) rememberedSessions[i - 1] = rememberedSessions[i];
        --rememberedCount;
    }
    rememberedSessions[rememberedCount++] = session;
    if (!hangUpAtExit) {
        hangUpAtExit = true;
        std::atexit(hangUpAtZeraksEnd);
    }
}

int heldTerminalDescriptors(struct pollfd* slots) {
    for (int i = 0; i < heldCount; ++i) slots[i] = {heldTerminals[i].master, POLLIN, 0};
    return heldCount;
}

void serviceHeldTerminals(const struct pollfd* slots, int count) {
    // From the end, so that a release does not move what is still to be seen.
    for (int i = count - 1; i >= 0; --i) {
        if (slots[i].revents == 0 || i >= heldCount || heldTerminals[i].master != slots[i].fd) continue;
        bool held = drain(slots[i].fd);
        if (!held || (slots[i].revents & (POLLHUP | POLLERR | POLLNVAL))) release(i);
    }
}

void hangUpHeldTerminals() {
    // Only open, read, getdents64 and kill: it runs in a signal handler too.
    if (rememberedCount == 0) return;
    int processes = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (processes >= 0) {
        static char entries[8192];
        ssize_t length;
        while ((length = getdents64(processes, entries, sizeof entries)) > 0) {
            for (ssize_t offset = 0; offset < length;) {
                auto* entry = reinterpret_cast<struct dirent64*>(entries + offset);
                offset += entry->d_reclen;
                if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
                if (!rememberedSession(sessionOf(entry->d_name))) continue;
                pid_t pid = std::atoi(entry->d_name);
                kill(pid, SIGHUP);
                kill(pid, SIGCONT);  // a stopped process takes the hang-up only once continued
            }
        }
        close(processes);
    }
    while (heldCount > 0) release(heldCount - 1);
    rememberedCount = 0;
}
