// Starting the interpreter: zerak's own environment and folder (the console
// makes the interpreter's environment from them), the spawn on the command's
// pseudo-terminal (of the interpreter, or of the program the console found a
// plain line to name), the file checks for finding that program, and the
// error numbers for the failures to start it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/errors.h"
#include "console/system/posix/command.h"
#include "console/system/posix/linux_processes.h"
#include "console/system/posix/posix.h"
#include "zcmd/protocol.h"

extern char** environ;

namespace {

namespace protocol = zcmd::protocol;

}  // namespace

const std::string& executablePath() {
    static const std::string path = readExecutablePath();
    return path;
}

void nameBundledInterpreter() {
    // DOS always names its interpreter; here the bundled zcmd stands in.
    if (getenv("COMSPEC")) return;
    std::string path = executablePath();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    path.replace(slash + 1, std::string::npos, "zcmd");
    setenv("COMSPEC", path.c_str(), 1);
}

namespace {

std::string findExecutableFolder() {
    const std::string& path = executablePath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Looked up once: zerak's own file does not move while it runs.
const std::string& executableFolderOnce() {
    static std::string folder = findExecutableFolder();
    return folder;
}

// The folder zerak started in, taken before main: zerak changes its folder
// as the lines it runs do, and a relative COMSPEC must not follow.
const std::string startFolder = [] {
    char folder[4096];
    return getcwd(folder, sizeof folder) ? std::string(folder) : std::string();
}();

}  // namespace

const std::string& zeraksOwnFolder() { return executableFolderOnce(); }

const char* const* ownEnvironment() { return environ; }

namespace {

std::string inStartFolder(const std::string& name) {
    if (name.empty() || name[0] == '/' || startFolder.empty()) return name;
    return startFolder == "/" ? "/" + name : startFolder + "/" + name;
}

// The interpreter's file, found as execvp finds a program: a name with a
// slash as it stands, a bare name in the folders of PATH, in order. A file
// there that cannot be run is passed over, as execvp does, but names the
// error when nothing else is found. 0 or the errno for a bare name not found.
int findInterpreter(const std::string& name, std::string& path) {
    if (name.find('/') != std::string::npos) {
        path = inStartFolder(name);
        return 0;
    }
    const char* folders = getenv("PATH");
    std::string list = folders ? folders : "/bin:/usr/bin";  // execvp's own default
    int error = ENOENT;
    for (size_t start = 0;;) {
        size_t end = list.find(':', start);
        std::string folder = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string candidate = inStartFolder((folder.empty() ? "." : folder) + "/" + name);
        struct stat status{};
        if (stat(candidate.c_str(), &status) == 0) {
            if (S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0) {
                path = candidate;
                return 0;
            }
            error = EACCES;
        }
        if (end == std::string::npos) return error;
        start = end + 1;
    }
}

// The file COMSPEC names, looked up when it is first read and kept: neither
// a cd nor a program of the same name in the folder a line ends in changes it.
const std::string& interpreterFile(const char* named) {
    static std::string lastNamed, lastPath;
    static int lastError = 0;
    static bool known = false;
    if (!known || lastNamed != named) {
        lastNamed = named;
        lastPath.clear();
        lastError = findInterpreter(lastNamed, lastPath);
        known = true;
    }
    if (lastError != 0) failWithError(errorNumberForStart(lastError, named), "runCommand");
    return lastPath;
}

}  // namespace

int errorNumberForStart(int error, const char* path) {
    switch (error) {
    case ENOENT: {
        std::string folder = path;
        size_t slash = folder.rfind('/');
        if (slash == std::string::npos || slash == 0) return errorFileNotFound;
        struct stat status{};
        return stat(folder.substr(0, slash).c_str(), &status) == 0 ? errorFileNotFound : errorPathNotFound;
    }
    case ENOTDIR: return errorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return errorAccessDenied;
    case EMFILE:
    case ENFILE: return errorTooManyFiles;
    case ENOMEM:
    case E2BIG:
    case EAGAIN: return errorOutOfMemory;
    default: return errorInternal;
    }
}

namespace {

// 0, or posix_spawn's error number. With the report, the terminal's report
// file goes to the interpreter on its descriptor; a program started in its
// place gets none, as zcmd closes it before it runs one.
int spawnOnTerminal(const CommandTerminal& terminal, const char* path, char* const* argv, char* const* envp,
                    int fileMask, bool withReport, pid_t& child) {
    // Spawned rather than forked: no copy of zerak's pages for a process that
    // only execs. In a session of its own, whose controlling terminal is the
    // pseudo-terminal opened there, with every signal at its default.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal.slaveName, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    if (withReport) posix_spawn_file_actions_adddup2(&actions, terminal.reportWrite, protocol::reportDescriptor);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Every signal, the C library's own two included: sigfillset leaves them
    // out, and a spawn that does not set them to their default starts the
    // command with them ignored, and ignored they stay across exec.
    sigset_t all, none;
    std::memset(&all, 0xff, sizeof all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // The mask goes to the child as zerak's own for the moment of the spawn,
    // which has no setting of its own for it; then zerak's own comes back, so
    // that what zerak itself writes later (the history file's copy) keeps its
    // mode whatever mask a line set.
    mode_t ownMask = 0;
    if (fileMask >= 0) ownMask = umask(static_cast<mode_t>(fileMask));
    child = 0;
    int startError = posix_spawn(&child, path, &actions, &attributes, argv, envp);
    if (fileMask >= 0) umask(ownMask);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return startError;
}

}  // namespace

pid_t spawnInterpreter(const CommandTerminal& terminal, std::vector<char*>& argv,
                       std::vector<char*>& envp, int fileMask) {
    const std::string& path = interpreterFile(argv[0]);
    pid_t child = 0;
    int startError = spawnOnTerminal(terminal, path.c_str(), argv.data(), envp.data(), fileMask, true, child);
    if (startError != 0) failWithError(errorNumberForStart(startError, path.c_str()), "runCommand");
    return child;
}

pid_t spawnProgram(const CommandTerminal& terminal, const std::string& program, std::vector<char*>& words,
                   std::vector<char*>& envp, int fileMask) {
    pid_t child = 0;
    if (spawnOnTerminal(terminal, program.c_str(), words.data(), envp.data(), fileMask, false, child) != 0) return 0;
    return child;
}

bool canRunFile(const char* path) { return access(path, X_OK) == 0; }

bool isRegularFile(const char* path) {
    struct stat status{};
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}
