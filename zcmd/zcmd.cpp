// zcmd: the command interpreter that Zerak names in COMSPEC by default. It takes
// "/C LINE" and runs the line through /bin/sh (or straight, when it is plain
// words naming a program), prints the folder for a bare "cd", and reports the
// folder in which the line finished back to Zerak.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void failToStart(const char* program) {
    std::fprintf(stderr, "zcmd: cannot run %s: %s\n", program, std::strerror(errno));
    std::exit(127);
}

// No arguments: the user's own shell, interactive, in the current folder.
[[noreturn]] void runInteractiveShell() {
    const char* shell = std::getenv("SHELL");
    if (shell == nullptr || *shell == '\0') shell = "/bin/sh";
    const char* slash = std::strrchr(shell, '/');
    const char* name = slash != nullptr ? slash + 1 : shell;
    // "-i" because zerak may hand us a terminal the shell would not otherwise
    // treat as interactive; no leading "-" in argv[0], so no login shell.
    char* const args[] = {const_cast<char*>(name), const_cast<char*>("-i"), nullptr};
    execv(shell, args);
    failToStart(shell);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// "cd" in any case with only blanks around it: the status line asks for the
// folder this way before every prompt, so it must not cost a shell.
bool isBareCd(const std::string& line) {
    std::size_t first = 0;
    std::size_t last = line.size();
    while (first < last && isBlank(line[first])) ++first;
    while (last > first && isBlank(line[last - 1])) --last;
    return last - first == 2 && (line[first] == 'c' || line[first] == 'C') &&
           (line[first + 1] == 'd' || line[first + 1] == 'D');
}

// The folder as the user sees it: $PWD keeps the names of symbolic links the
// user went through, so it wins whenever it still is the current directory.
[[noreturn]] void printCurrentFolder() {
    const char* logical = std::getenv("PWD");
    struct stat here {}, there {};
    if (logical != nullptr && logical[0] == '/' && stat(".", &here) == 0 &&
        stat(logical, &there) == 0 && here.st_dev == there.st_dev &&
        here.st_ino == there.st_ino) {
        std::printf("%s\n", logical);
        std::exit(0);
    }
    std::string folder(4096, '\0');
    while (getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) {
            std::perror("zcmd: cd");
            std::exit(1);
        }
        folder.resize(folder.size() * 2);
    }
    std::printf("%s\n", folder.c_str());
    std::exit(0);
}

// The descriptor on which zerak wants the finishing folder: a single digit
// 3-9 that is open. Anything else means nobody is listening.
int folderReportDescriptor() {
    const char* value = std::getenv("ZERAK_FOLDER_FD");
    if (value == nullptr || value[0] < '3' || value[0] > '9' || value[1] != '\0') return -1;
    int fd = value[0] - '0';
    return fcntl(fd, F_GETFD) == -1 ? -1 : fd;
}

// The line goes to sh as an argument and runs through eval, so no byte of it
// becomes part of the script; it is taken out of the positional parameters
// first, so that $1 in the line means what it means at any prompt. cd alone
// prints the folder, as the DOS interpreter's does.
[[noreturn]] void runThroughShell(const std::string& line) {
    std::string script = "cd() { if [ \"$#\" -eq 0 ]; then pwd; else command cd \"$@\"; fi; }\n"
                         "__zerak_line=$1\nshift\n";
    int fd = folderReportDescriptor();
    if (fd == -1) {
        script += "eval \"$__zerak_line\"\n";
    } else {
        std::string n(1, static_cast<char>('0' + fd));
        // The trap reports the folder and keeps the line's exit status. The
        // commands of the line run with the descriptor closed, so that none
        // of them (a background job above all) holds zerak's pipe open.
        script += "trap '__zerak_status=$?; pwd >&" + n +
                  " 2>/dev/null; exit $__zerak_status' EXIT\n";
        script += "{ eval \"$__zerak_line\"; } " + n + ">&-\n";
    }
    char* const args[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), script.data(),
                          const_cast<char*>("zcmd"), const_cast<char*>(line.c_str()), nullptr};
    execv("/bin/sh", args);
    failToStart("/bin/sh");
}

// A line of plain words whose first word is a program on PATH needs no shell:
// nothing in it is expanded, quoted, redirected or kept in the shell, and the
// folder cannot change. It runs directly, which saves starting sh.
bool isPlainWordCharacter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80 ||
           std::strchr("_./+-:,@%^", c) != nullptr;
}

constexpr const char* shellOwnWords[] = {
    "cd", "exit", "export", "set", "unset", "alias", "unalias", "eval", "exec", "source", ".", "read",
    "shift", "trap", "umask", "ulimit", "wait", "jobs", "fg", "bg", "type", "command", "hash", "times",
    "return", "break", "continue", "readonly", "local", "getopts", "if", "then", "else", "elif", "fi",
    "for", "while", "until", "do", "done", "case", "esac", "function", "select", "time", "kill",
};

std::string programOnPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::string();
    std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = end > start ? folders.substr(start, end - start) : ".";
        std::string candidate = folder + "/" + name;
        struct stat status {};
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

void runDirectlyIfPlain(const std::string& line) {
    std::string words[64];
    int count = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i == line.size()) break;
        if (count == 64) return;
        std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) {
            if (!isPlainWordCharacter(static_cast<unsigned char>(line[i]))) return;
            ++i;
        }
        words[count++] = line.substr(start, i - start);
    }
    if (count == 0) return;
    for (const char* word : shellOwnWords)
        if (words[0] == word) return;
    std::string program = programOnPath(words[0]);
    if (program.empty()) return;
    char* args[65];
    for (int k = 0; k < count; ++k) args[k] = words[k].data();
    args[count] = nullptr;
    int fd = folderReportDescriptor();
    if (fd != -1) close(fd);  // the folder stays as it is: nothing to report
    execv(program.c_str(), args);
    failToStart(program.c_str());
}

void usage() {
    std::fprintf(stderr, "usage: zcmd [/C command line]\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) runInteractiveShell();
    if (std::strcmp(argv[1], "/C") != 0 && std::strcmp(argv[1], "/c") != 0) {
        usage();
        return 2;
    }
    std::string line;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) line += ' ';
        line += argv[i];
    }
    if (line.empty()) return 0;
    if (isBareCd(line)) printCurrentFolder();
    runDirectlyIfPlain(line);
    runThroughShell(line);
}
