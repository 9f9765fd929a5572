// Stopped processes: zerak has no job control, so what a command leaves
// stopped is continued, so that it cannot wait for ever.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "console/system/posix/command.h"

// A stop further down than the interpreter is undone when the user types a
// key that signals, so that the key can act.
void continueStoppedProcesses(pid_t group) {
    DIR* processes = opendir("/proc");
    if (!processes) return;
    bool stopped = false;
    while (struct dirent* entry = readdir(processes)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        char status[512];
        int descriptor = open(path, O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) continue;
        ssize_t length = read(descriptor, status, sizeof status - 1);
        close(descriptor);
        if (length <= 0) continue;
        status[length] = 0;
        // "pid (name) state ppid pgrp ...": the name may hold anything, so read after the last ")".
        const char* after = std::strrchr(status, ')');
        char state = 0;
        int parent = 0, processGroup = 0;
        if (after && std::sscanf(after + 1, " %c %d %d", &state, &parent, &processGroup) == 3 &&
            processGroup == group && state == 'T')
            stopped = true;
    }
    closedir(processes);
    if (stopped) kill(-group, SIGCONT);
}
