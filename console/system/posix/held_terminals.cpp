// Terminals held for what outlived its line: a background job keeps the
// pseudo-terminal of its line open after the interpreter has ended. Such a
// terminal is neither reused nor closed (its job would lose its output), but
// kept here with the session that ran on it; what it writes is read and
// dropped, so that it never blocks and never reaches a later screen. At
// zerak's end, what still runs in those sessions is hung up, as a closing
// terminal does: only what its commands started, never a later session that
// was given the same number.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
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
// many lines follow it.
//
// A session's number is its leader's pid. Once the line has ended and its
// jobs too, the number is free, and with 32768 pids it comes round again
// within minutes on a busy machine: the session of another program's line
// (another zerak's, whose nohup job had not yet ignored the hang-up), or a
// user's login elsewhere. A process with the number is hung up only if it
// started before the line was seen ending (while its leader lived, the
// number was taken), or is the child of one that is: a process of a reused
// session starts after the number was free again, later still.
constexpr int rememberedSessionLimit = 256;
constexpr unsigned long long stillRunning = ~0ULL;
struct RememberedSession {
    pid_t session;
    unsigned long long endedAtTicks;  // on the clock of /proc/PID/stat's start times
};
RememberedSession rememberedSessions[rememberedSessionLimit];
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

// The index of a remembered session, or -1.
int rememberedIndex(pid_t session) {
    if (session <= 0) return -1;
    for (int i = 0; i < rememberedCount; ++i)
        if (rememberedSessions[i].session == session) return i;
    return -1;
}

struct ProcessFacts {
    pid_t pid, parent, session;
    unsigned long long startTicks;
};

// A process's parent, session and start from /proc/PID/stat ("pid (name)
// state ppid pgrp session ..." with the start time the 22nd field; the name
// may hold anything, so the fields are read after the last ")").
bool readProcessFacts(const char* pid, ProcessFacts& facts) {
    char path[64] = "/proc/";
    size_t length = 6;
    for (; *pid && length < 40; ++pid) path[length++] = *pid;
    std::memcpy(path + length, "/stat", 6);
    int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    static char status[1024];
    ssize_t got = read(descriptor, status, sizeof status - 1);
    close(descriptor);
    if (got <= 0) return false;
    status[got] = '\0';
    const char* field = std::strrchr(status, ')');
    if (!field) return false;
    unsigned long long numbers[22] = {};
    // Field 3 is the state, just after ") "; fields 4 to 22 are numbers.
    for (int number = 3; number <= 22; ++number) {
        while (*field && *field != ' ') ++field;
        if (*field == '\0') return false;
        ++field;
        bool negative = *field == '-';
        if (negative) ++field;
        unsigned long long value = 0;
        for (; *field >= '0' && *field <= '9'; ++field) value = value * 10 + static_cast<unsigned>(*field - '0');
        numbers[number - 1] = negative ? 0 : value;
    }
    facts.parent = static_cast<pid_t>(numbers[3]);
    facts.session = static_cast<pid_t>(numbers[5]);
    facts.startTicks = numbers[21];
    return true;
}

pid_t sessionOf(const char* pid) {
    ProcessFacts facts;
    return readProcessFacts(pid, facts) ? facts.session : 0;
}

// Now, on the clock of the start times: clock ticks since boot.
unsigned long long ticksSinceBoot() {
    struct timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    long perSecond = sysconf(_SC_CLK_TCK);
    if (perSecond <= 0) perSecond = 100;
    unsigned long long ticks = static_cast<unsigned long long>(perSecond);
    return static_cast<unsigned long long>(now.tv_sec) * ticks +
           static_cast<unsigned long long>(now.tv_nsec) / (1000000000ULL / ticks);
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
            int index = rememberedIndex(sessionOf(entry->d_name));
            if (index >= 0) alive[index] = true;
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
    if (session <= 0 || rememberedIndex(session) >= 0) return;
    if (rememberedCount == rememberedSessionLimit) forgetEndedSessions();
    // With the table full of live sessions, the oldest gives way.
    if (rememberedCount == rememberedSessionLimit) {
        for (int i = 1; i < rememberedCount; ++i) rememberedSessions[i - 1] = rememberedSessions[i];
        --rememberedCount;
    }
    rememberedSessions[rememberedCount++] = {session, stillRunning};
    if (!hangUpAtExit) {
        hangUpAtExit = true;
        std::atexit(hangUpAtZeraksEnd);
    }
}

void noteCommandSessionEnded(pid_t session) {
    int index = rememberedIndex(session);
    if (index >= 0 && rememberedSessions[index].endedAtTicks == stillRunning)
        rememberedSessions[index].endedAtTicks = ticksSinceBoot();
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
    // The processes of the remembered sessions' numbers; a line's processes
    // are a handful, so a table this size is never full in practice (those
    // beyond it are left alone).
    constexpr int candidateLimit = 1024;
    static ProcessFacts candidates[candidateLimit];
    static bool ours[candidateLimit];
    int candidateCount = 0;
    int processes = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (processes >= 0) {
        static char entries[8192];
        ssize_t length;
        while (candidateCount < candidateLimit && (length = getdents64(processes, entries, sizeof entries)) > 0) {
            for (ssize_t offset = 0; offset < length && candidateCount < candidateLimit;) {
                auto* entry = reinterpret_cast<struct dirent64*>(entries + offset);
                offset += entry->d_reclen;
                if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
                ProcessFacts facts;
                if (!readProcessFacts(entry->d_name, facts)) continue;
                int index = rememberedIndex(facts.session);
                if (index < 0) continue;
                facts.pid = std::atoi(entry->d_name);
                ours[candidateCount] = facts.startTicks <= rememberedSessions[index].endedAtTicks;
                candidates[candidateCount++] = facts;
            }
        }
        close(processes);
    }
    // What a process of ours started later is ours too.
    for (bool grew = true; grew;) {
        grew = false;
        for (int i = 0; i < candidateCount; ++i) {
            if (ours[i]) continue;
            for (int j = 0; j < candidateCount && !ours[i]; ++j)
                if (ours[j] && candidates[j].pid == candidates[i].parent) ours[i] = grew = true;
        }
    }
    for (int i = 0; i < candidateCount; ++i) {
        if (!ours[i]) continue;
        kill(candidates[i].pid, SIGHUP);
        kill(candidates[i].pid, SIGCONT);  // a stopped process takes the hang-up only once continued
    }
    while (heldCount > 0) release(heldCount - 1);
    rememberedCount = 0;
}
