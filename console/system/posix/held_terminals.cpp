// Terminals held for what outlived its line: a background job keeps the
// pseudo-terminal of its line open after the interpreter has ended. Such a
// terminal is neither reused nor closed (its job would lose its output), but
// kept here with the session that ran on it; what it writes is read and
// dropped, so that it never blocks and never reaches a later screen. At
// zerak's end, what still runs in those sessions is hung up, as a closing
// terminal does: only what its commands started, never a later session that
// was given the same number.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "console/system/posix/linux_processes.h"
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

pid_t sessionOf(pid_t pid) {
    ProcessFacts facts;
    return readProcessFacts(pid, facts) ? facts.session : 0;
}

bool noteAlive(pid_t pid, void* context) {
    int index = rememberedIndex(sessionOf(pid));
    if (index >= 0) static_cast<bool*>(context)[index] = true;
    return true;
}

// Keeps the remembered sessions that still have a process in them.
void forgetEndedSessions() {
    bool alive[rememberedSessionLimit] = {};
    forEachProcess(noteAlive, alive);
    int kept = 0;
    for (int i = 0; i < rememberedCount; ++i)
        if (alive[i]) rememberedSessions[kept++] = rememberedSessions[i];
    rememberedCount = kept;
}

// The processes of the remembered sessions' numbers, for the hang-up at the
// end; a line's processes are a handful, so a table this size is never full
// in practice (those beyond it are left alone).
constexpr int candidateLimit = 1024;
ProcessFacts candidates[candidateLimit];
bool ours[candidateLimit];
int candidateCount = 0;

bool noteCandidate(pid_t pid, void*) {
    ProcessFacts facts;
    if (!readProcessFacts(pid, facts)) return true;
    int index = rememberedIndex(facts.session);
    if (index < 0) return true;
    ours[candidateCount] = facts.startTicks <= rememberedSessions[index].endedAtTicks;
    candidates[candidateCount++] = facts;
    return candidateCount < candidateLimit;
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
    candidateCount = 0;
    forEachProcess(noteCandidate, nullptr);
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
