// zcmd: the command interpreter that Zerak names in COMSPEC by default. It takes
// "/C LINE" and runs the line through /bin/sh (or straight, when it is plain
// words naming a program), prints the folder for a bare "cd", and reports the
// folder in which the line finished back to Zerak. It uses nothing but the
// calls of system.h, so that it can be built without the C library.
#include <asm-generic/errno.h>

#include "zcmd/folder_line.h"
#include "zcmd/options.h"
#include "zcmd/plain_line.h"
#include "zcmd/protocol.h"
#include "zcmd/system.h"

namespace zcmd {
namespace {

char** environment = nullptr;

const char* environmentValue(const char* name) {
    for (char** entry = environment; *entry != nullptr; ++entry) {
        const char* variable = *entry;
        const char* wanted = name;
        while (*wanted != '\0' && *variable == *wanted) ++variable, ++wanted;
        if (*wanted == '\0' && *variable == '=') return variable + 1;
    }
    return nullptr;
}

size_t lengthOf(const char* text) {
    size_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

bool sameText(const char* left, const char* right) {
    while (*left != '\0' && *left == *right) ++left, ++right;
    return *left == *right;
}

using plain_line::lowerCase;

bool sameTextIgnoringCase(const char* left, const char* right) {
    while (*left != '\0' && lowerCase(*left) == lowerCase(*right)) ++left, ++right;
    return lowerCase(*left) == lowerCase(*right);
}

// Text built in a fixed buffer; what does not fit marks it overflowed.
struct TextBuilder {
    char* data;
    size_t capacity;
    size_t length = 0;
    bool overflowed = false;

    TextBuilder(char* buffer, size_t size) : data(buffer), capacity(size) { data[0] = '\0'; }
    void add(const char* text, size_t count) {
        if (length + count + 1 > capacity) {
            overflowed = true;
            return;
        }
        for (size_t i = 0; i < count; ++i) data[length++] = text[i];
        data[length] = '\0';
    }
    void add(const char* text) { add(text, lengthOf(text)); }
    void add(char c) { add(&c, 1); }
};

void writeAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        long written = sys::write(fd, text, length);
        if (written == -EINTR) continue;
        if (written <= 0) return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void writeError(const char* first, const char* second = "", const char* third = "", const char* fourth = "",
                const char* fifth = "") {
    char buffer[8192];
    TextBuilder message(buffer, sizeof buffer);
    message.add(first);
    message.add(second);
    message.add(third);
    message.add(fourth);
    message.add(fifth);
    writeAll(2, message.data, message.length);
}

struct ErrorName {
    int number;
    const char* text;
};

constexpr ErrorName errorNames[] = {
    {ENOENT, "No such file or directory"}, {EACCES, "Permission denied"},
    {ENOEXEC, "Exec format error"},        {E2BIG, "Argument list too long"},
    {ENOMEM, "Cannot allocate memory"},    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},            {ELOOP, "Too many levels of symbolic links"},
    {ENAMETOOLONG, "File name too long"},  {ETXTBSY, "Text file busy"},
    {EIO, "Input/output error"},           {EPERM, "Operation not permitted"},
};

const char* errorText(int error) {
    for (const ErrorName& name : errorNames)
        if (name.number == error) return name.text;
    return "Unknown error";
}

[[noreturn]] void failToStart(const char* program, int error) {
    writeError("zcmd: cannot run ", program, ": ", errorText(-error), "\n");
    sys::exit(127);
}

// The descriptor on which zerak wants the finishing folder: a single digit
// 3-9 that is open. Anything else means nobody is listening.
int folderReportDescriptor() {
    const char* value = environmentValue(protocol::reportDescriptorVariable);
    if (value == nullptr || value[0] < '3' || value[0] > '9' || value[1] != '\0') return -1;
    int fd = value[0] - '0';
    return sys::descriptorIsOpen(fd) ? fd : -1;
}

// No arguments: the user's own shell, interactive, in the current folder. It
// reports no folder, and neither it nor what it starts may hold the report.
[[noreturn]] void runInteractiveShell() {
    const char* shell = environmentValue("SHELL");
    if (shell == nullptr || *shell == '\0') shell = "/bin/sh";
    const char* name = shell;
    for (const char* c = shell; *c != '\0'; ++c)
        if (*c == '/') name = c + 1;
    int report = folderReportDescriptor();
    if (report != -1) sys::close(report);
    // "-i" because zerak may hand us a terminal the shell would not otherwise
    // treat as interactive; no leading "-" in argv[0], so no login shell.
    char* const args[] = {const_cast<char*>(name), const_cast<char*>("-i"), nullptr};
    failToStart(shell, sys::execve(shell, args, environment));
}

// "cd" alone: the status line asks for the folder this way before every
// prompt, so it must not cost a shell.
using plain_line::isBareCd;

// Every line runs in a shell of its own, so "exit" typed at zerak's prompt
// would end that shell and nothing else, silently. Under zerak it is told
// what does leave; elsewhere the line runs as it stands.
bool isWayOutWord(const char* line) {
    return environmentValue(protocol::reportDescriptorVariable) != nullptr && plain_line::isWayOutLine(line);
}

constexpr char wayOutHint[] = "zcmd: each line runs in a shell of its own; /X leaves Zerak\n";

constexpr size_t pathLimit = plain_line::pathLimit;

// Returns false when the line does not fit. Under zerak (which says in
// startColumnVariable where the cursor stood when the line started) the line
// is kept to the rest of its row; elsewhere it is printed whole.
bool printFolderLine(const char* folder, const char* mark) {
    static char text[2 * pathLimit + 64];
    const char* start = environmentValue(protocol::startColumnVariable);
    long column = 0;
    int columns = start ? sys::terminalColumns(1) : 0;
    for (; start && *start >= '0' && *start <= '9' && column < 100000; ++start) column = column * 10 + (*start - '0');
    if (start && column < 1) column = 1;
    size_t length = folder_line::make(folder, mark, column, columns, text, sizeof text);
    if (length == 0) return false;
    writeAll(1, text, length);
    return true;
}

// The folder as the user sees it: $PWD keeps the names of symbolic links the
// user went through, so it wins whenever it still is the current directory.
// A folder removed while zerak stands in it has no name any more; it is shown
// by the name it had, marked.
[[noreturn]] void printCurrentFolder() {
    static char folder[pathLimit];
    const char* logical = environmentValue("PWD");
    bool absolute = logical != nullptr && logical[0] == '/';
    unsigned long hereDevice, hereInode, thereDevice, thereInode;
    bool regular;
    if (absolute && sys::identify(".", hereDevice, hereInode, regular) == 0 &&
        sys::identify(logical, thereDevice, thereInode, regular) == 0 && hereDevice == thereDevice &&
        hereInode == thereInode && printFolderLine(logical, ""))
        sys::exit(0);
    long length = sys::currentFolder(folder, sizeof folder);
    if (length == -ENOENT && absolute && printFolderLine(logical, " (deleted)")) sys::exit(0);
    if (length < 0) {
        writeError("zcmd: cd: ", errorText(static_cast<int>(-length)), "\n");
        sys::exit(1);
    }
    if (!printFolderLine(folder, "")) sys::exit(1);
    sys::exit(0);
}

// The report of what the line finished with, on zerak's descriptor, in the
// sections of protocol.h, each ended by a null: the folder as pwd prints it
// (its line feed included) and $OLDPWD; the state's mark; the file mode mask,
// the exported variables and the aliases, as the shell's own commands print
// them for reuse. A name or a variable holds any byte but the null, so the
// nulls frame them exactly; zerak takes a report only when it is whole. All
// of it is the shell's built-in commands: the report starts no program. Each
// is named as "\command", so that no alias or function the line made of the
// same name (alias pwd='pwd -P') reports instead.
void addReportCommand(TextBuilder& script) {
    script.add("{ \\command pwd; \\command printf \"\\0%s\\0");
    script.add(protocol::stateMark);
    script.add("\\0\" \"$OLDPWD\"; \\command umask; \\command printf \"\\0\"; \\command export -p; "
               "\\command printf \"\\0\"; \\command alias; \\command printf \"\\0\"; }");
}

// A shell started in a folder that has been removed warns that it cannot
// find its name, before it runs a byte of the script. That warning would come
// with every line, so the shell starts with standard error on /dev/null and
// the script's first command brings it back. Returns the descriptor that
// keeps standard error meanwhile, or -1 when there is nothing to hide.
int hideStartUpWarning() {
    static char folder[pathLimit];
    if (sys::currentFolder(folder, sizeof folder) != -ENOENT || !sys::descriptorIsOpen(2)) return -1;
    int keeper = 3;
    while (keeper <= 8 && sys::descriptorIsOpen(keeper)) ++keeper;
    if (keeper > 8) return -1;
    if (sys::duplicate(2, keeper) < 0) return -1;
    int discard = sys::openForWriting("/dev/null");  // opened after the keeper, which may be the lowest free
    if (discard < 0 || sys::duplicate(discard, 2) < 0) {
        if (discard >= 0) sys::close(discard);
        sys::close(keeper);
        return -1;
    }
    sys::close(discard);
    return keeper;
}

// A background job (&) runs in the shell's process group, which is the
// terminal's foreground. When the shell ends, leading the terminal's session,
// the kernel hangs that group up: the job would die with its line, before
// nohup or setsid had even acted. So a line that may start one ends with
// "zcmd --leave-foreground", which moves the foreground to a group of its own
// that is empty once it has ended; the hang-up then reaches nobody. Lines
// without a lone "&" do without it: "&&" and the "&" of ">&" or "<&" start no
// job. (Quotes are not told apart: a quoted "&" only costs the hand-over.)
constexpr const char* leaveForegroundOption = "--leave-foreground";

bool mayStartBackgroundJob(const char* line) {
    for (const char* c = line; *c != '\0'; ++c) {
        if (*c != '&') continue;
        if (c[1] == '&') {
            ++c;
            continue;
        }
        if (c > line && (c[-1] == '>' || c[-1] == '<')) continue;
        return true;
    }
    return false;
}

// The line goes to sh as an argument and runs through eval, so no byte of it
// becomes part of the script; it is taken out of the positional parameters
// first, so that $1 in the line means what it means at any prompt. cd alone
// prints the folder, as the DOS interpreter's does.
[[noreturn]] void runThroughShell(const char* line) {
    char buffer[2048];
    TextBuilder script(buffer, sizeof buffer);
    int keeper = hideStartUpWarning();
    if (keeper != -1) {
        char k = static_cast<char>('0' + keeper);
        script.add("exec 2>&");
        script.add(k);
        script.add(' ');
        script.add(k);
        script.add(">&-\n");
    }
    static char self[pathLimit];
    bool leaveForeground =
        mayStartBackgroundJob(line) && sys::leadsSession() && sys::ownPath(self, sizeof self) > 0;
    script.add("cd() { if [ \"$#\" -eq 0 ]; then pwd; else command cd \"$@\"; fi; }\n");
    // "source" as bash has it, where the shell has only "." (dash): a venv's
    // activate is sourced either way. The file sees the arguments after it.
    script.add("command -v source >/dev/null || "
               "source() { __zerak_source=$1; shift; . \"$__zerak_source\"; }\n");
    script.add("__zerak_line=$1\nshift\n");
    if (leaveForeground) script.add("__zerak_self=$1\nshift\n");
    // The aliases of the lines before, made before this line is read (alias
    // expansion happens as a line is read), and not passed on to its commands.
    if (environmentValue(protocol::aliasesVariable) != nullptr) {
        script.add("eval \"$");
        script.add(protocol::aliasesVariable);
        script.add("\"\nunset ");
        script.add(protocol::aliasesVariable);
        script.add('\n');
    }
    int fd = folderReportDescriptor();
    if (fd == -1 && !leaveForeground) {
        script.add("eval \"$__zerak_line\"\n");
    } else {
        char n = static_cast<char>('0' + fd);
        // The exit trap reports the folder and keeps the line's exit status.
        // Ctrl-C and Ctrl-\ end the line through it too, once the command
        // they hit has ended: the folder the line reached is not lost. (What
        // the line starts gets these signals at their default all the same.)
        // The commands of the line run with the descriptor closed, so that
        // none of them (a background job above all) holds zerak's pipe open.
        // While the exit trap reports, a further interrupt or terminate (a
        // Ctrl-C typed again, the way out's SIGTERM) must not cut the report.
        script.add("trap '__zerak_status=$?; trap \"\" INT QUIT TERM; ");
        if (leaveForeground) {
            script.add("\"$__zerak_self\" ");
            script.add(leaveForegroundOption);
            script.add(" 2>/dev/null; ");
        }
        if (fd != -1) {
            addReportCommand(script);
            script.add(" >&");
            script.add(n);
            script.add(" 2>/dev/null; ");
        }
        script.add("exit $__zerak_status' EXIT\n"
                   "trap 'exit 130' INT\ntrap 'exit 131' QUIT\ntrap 'exit 143' TERM\n");
        script.add("{ eval \"$__zerak_line\"; }");
        if (fd != -1) {
            script.add(' ');
            script.add(n);
            script.add(">&-");
        }
        script.add('\n');
    }
    if (script.overflowed) {
        writeError("zcmd: the script for the shell does not fit\n");
        sys::exit(2);
    }
    char* const args[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), script.data, const_cast<char*>("zcmd"),
                          const_cast<char*>(line), leaveForeground ? self : nullptr, nullptr};
    int error = sys::execve("/bin/sh", args, environment);
    if (keeper != -1) sys::duplicate(keeper, 2);  // so that the failure is seen
    failToStart("/bin/sh", error);
}

// A line of plain words whose first word is a program on PATH needs no shell
// (plain_line.h): it runs directly, which saves starting sh.
struct LineFiles {
    int canExecute(const char* path) const { return sys::canExecute(path); }
    bool isRegular(const char* path) const {
        unsigned long device, inode;
        bool regular = false;
        return sys::identify(path, device, inode, regular) == 0 && regular;
    }
};

bool findProgram(const char* name, char (&found)[pathLimit]) {
    return plain_line::findProgram(name, environmentValue("PATH"), found, LineFiles());
}

char lineBuffer[plain_line::lineLimit];
char wordBuffer[plain_line::lineLimit];

void runDirectlyIfPlain(const char* line) {
    char* words[plain_line::wordLimit + 1];
    static char program[pathLimit];
    if (!plain_line::plainProgram(line, environmentValue("PATH"), environmentValue(protocol::aliasesVariable),
                                  protocol::aliasDefinitionStart, wordBuffer, sizeof wordBuffer, words, program,
                                  LineFiles()))
        return;
    int fd = folderReportDescriptor();
    if (fd != -1) sys::close(fd);  // the folder stays as it is: nothing to report
    failToStart(program, sys::execve(program, words, environment));
}

// zerak hands a line holding "!" over as "BANGRUN " and the line, for an
// outside program of that name. Where there is none, the line runs as
// typed: "echo Hello!" prints "Hello!" instead of "BANGRUN: not found".
constexpr char bangrunPrefix[] = "BANGRUN ";

const char* withoutMissingBangrun(const char* line) {
    const char* rest = line;
    for (const char* c = bangrunPrefix; *c != '\0'; ++c, ++rest)
        if (*rest != *c) return line;
    static char program[pathLimit];
    return findProgram("BANGRUN", program) ? line : rest;
}

}  // namespace

int runZcmd(int argc, char** argv, char** environmentGiven) {
    environment = environmentGiven;
    if (argc < 2) runInteractiveShell();
    int status = 0;
    if (answerInformationOption(argv[1], status)) return status;
    if (sameText(argv[1], leaveForegroundOption)) {
        sys::takeTerminalForeground();
        return 0;
    }
    if (!sameTextIgnoringCase(argv[1], protocol::lineOption)) {
        writeError("usage: zcmd [/C command line]\n");
        return 2;
    }
    // The arguments after /C joined with spaces; zerak passes the line as one.
    const char* line = argc == 3 ? argv[2] : lineBuffer;
    if (argc != 3) {
        TextBuilder joined(lineBuffer, sizeof lineBuffer);
        for (int i = 2; i < argc; ++i) {
            if (i > 2) joined.add(' ');
            joined.add(argv[i]);
        }
        if (joined.overflowed) {
            writeError("zcmd: the command line is too long\n");
            return 2;
        }
    }
    if (line[0] == '\0') return 0;
    line = withoutMissingBangrun(line);
    if (isBareCd(line)) printCurrentFolder();
    if (isWayOutWord(line)) {
        writeAll(1, wayOutHint, sizeof wayOutHint - 1);
        return 0;
    }
    runDirectlyIfPlain(line);
    runThroughShell(line);
}

}  // namespace zcmd
