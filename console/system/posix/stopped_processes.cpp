// Stopped processes: zerak has no job control, so what a command leaves
// stopped is continued, so that it cannot wait for ever; and the processes of
// a group, for the way out of a command that no key ends.
#include <signal.h>

#include "console/system/posix/command.h"
#include "console/system/posix/linux_processes.h"

namespace {

struct StoppedSearch {
    pid_t group;
    bool stopped;
};

bool findStopped(pid_t pid, void* context) {
    auto* search = static_cast<StoppedSearch*>(context);
    ProcessFacts facts;
    if (readProcessFacts(pid, facts) && facts.processGroup == search->group && facts.state == 'T')
        search->stopped = true;
    return !search->stopped;
}

struct GroupKill {
    pid_t group, spared;
    int killed;
};

bool killInGroup(pid_t pid, void* context) {
    auto* kill = static_cast<GroupKill*>(context);
    ProcessFacts facts;
    if (pid == kill->spared || !readProcessFacts(pid, facts)) return true;
    if (facts.processGroup == kill->group && facts.state != 'Z' && ::kill(pid, SIGKILL) == 0) ++kill->killed;
    return true;
}

}  // namespace

// A stop further down than the interpreter is undone when the user types a
// key that signals, so that the key can act.
void continueStoppedProcesses(pid_t group) {
    StoppedSearch search = {group, false};
    forEachProcess(findStopped, &search);
    if (search.stopped) kill(-group, SIGCONT);
}

int killProcessGroupBut(pid_t group, pid_t spared) {
    GroupKill kill = {group, spared, 0};
    forEachProcess(killInGroup, &kill);
    return kill.killed;
}
