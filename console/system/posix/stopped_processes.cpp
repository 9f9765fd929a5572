// Stopped processes: zerak has no job control, so what a command leaves
// stopped is continued, so that it cannot wait for ever.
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

}  // namespace

// A stop further down than the interpreter is undone when the user types a
// key that signals, so that the key can act.
void continueStoppedProcesses(pid_t group) {
    StoppedSearch search = {group, false};
    forEachProcess(findStopped, &search);
    if (search.stopped) kill(-group, SIGCONT);
}
