// Tests of zcmd, the default command interpreter: the built program is run with
// fork/exec and pipes, no shell in between, so that its arguments, exit status,
// output and folder report are exactly what zerak would see.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int status = -1;  // the exit status, -1 when the program did not exit
    std::string out;
    std::string err;
    std::string report;  // what arrived on descriptor 9
};

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    close(fd);
    return text;
}

struct Invocation {
    std::vector<std::string> args;  // after argv[0]
    std::vector<std::string> env;   // the child's whole environment
    std::string folder;             // the child starts here
    std::string input;              // standard input, then end of file
    bool reportPipe = true;         // descriptor 9 is a pipe back to the test
    bool removeFolder = false;      // the folder is removed once the child is in it
};

Outcome runZcmd(const Invocation& run) {
    int in[2], out[2], err[2], rep[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0 || pipe(rep) != 0) return {};
    std::string program = std::string(ZERAK_BIN_DIR) + "/zcmd";
    std::vector<char*> argv{program.data()};
    std::vector<std::string> args = run.args;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = run.env;
    // The sanitizer pass's options go along, so that zcmd runs under them too.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = getenv(name)) env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (run.reportPipe) dup2(rep[1], 9);
        // Nothing else open, so that the descriptors a command sees are
        // exactly those zerak would hand on.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != 9 || !run.reportPipe) close(fd);
        if (chdir(run.folder.c_str()) != 0) _exit(120);
        if (run.removeFolder && rmdir(run.folder.c_str()) != 0) _exit(122);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(121);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    close(rep[1]);
    if (write(in[1], run.input.data(), run.input.size()) < 0) {}
    close(in[1]);
    Outcome outcome;
    outcome.out = readAll(out[0]);
    outcome.err = readAll(err[0]);
    outcome.report = readAll(rep[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    return outcome;
}

// The report with its nulls shown as \\0, so that cases can spell it.
std::string shownNulls(const std::string& report) {
    std::string shown;
    for (char c : report) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
}

// The folder's two sections of a report, nulls shown; the state's four
// after them must be there, framed, whenever the folder is.
std::string shownFolderSections(const std::string& report) {
    std::size_t first = report.find('\0');
    std::size_t second = first == std::string::npos ? first : report.find('\0', first + 1);
    if (second == std::string::npos) return shownNulls(report);
    std::string state = report.substr(second + 1);
    std::size_t nulls = 0;
    for (char c : state) nulls += c == '\0';
    if (state.rfind(std::string("zerak-state 1") + '\0', 0) != 0 || nulls != 4 || state.back() != '\0')
        return "no whole state after " + shownNulls(report.substr(0, second + 1));
    return shownNulls(report.substr(0, second + 1));
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// A folder with a real subfolder and a symbolic link to it, so that the
// logical and the physical folder differ.
class ZcmdTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zcmd-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base = std::filesystem::canonical(pattern).string();
        real = base + "/real";
        link = base + "/link";
        std::filesystem::create_directory(real);
        std::filesystem::create_directory_symlink(real, link);
    }
    void TearDown() override { std::filesystem::remove_all(base); }

    std::string expand(const char* text) const {
        return replaceAll(replaceAll(replaceAll(text, "{real}", real), "{link}", link),
                          "{base}", base);
    }

    std::string base, real, link;
};

struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* pwd;       // $PWD of the child (it starts in {real}); nullptr: unset
    const char* folderFd;  // ZERAK_REPORT_FD; nullptr: unset
    const char* shell;     // $SHELL; nullptr: unset
    const char* input;
    int status;
    const char* out;
    const char* report;
    bool quiet;  // nothing on standard error
};

const Case cases[] = {
    {"ExitStatusPassedOn", {"/C", "exit 3"}, "{real}", nullptr, nullptr, "", 3, "", "", true},
    {"BareCd", {"/C", "cd"}, "{real}", nullptr, nullptr, "", 0, "{real}\n", "", true},
    {"BareCdUpperWithSpaces", {"/C", " CD "}, "{real}", nullptr, nullptr, "", 0, "{real}\n", "", true},
    {"BareCdTabs", {"/C", "\tcd  "}, "{real}", nullptr, nullptr, "", 0, "{real}\n", "", true},
    {"BareCdKeepsLinkName", {"/C", "cd"}, "{link}", nullptr, nullptr, "", 0, "{link}\n", "", true},
    {"BareCdIgnoresStalePwd", {"/C", "cd"}, "{base}", nullptr, nullptr, "", 0, "{real}\n", "", true},
    {"BareCdWithoutPwd", {"/C", "cd"}, nullptr, nullptr, nullptr, "", 0, "{real}\n", "", true},
    {"BareCdReportsNothing", {"/C", "cd"}, "{real}", "9", nullptr, "", 0, "{real}\n", "", true},
    {"FolderReported", {"/C", "cd /tmp"}, "{real}", "9", nullptr, "", 0, "", "/tmp\n\\0{real}\\0", true},
    {"ReportKeepsStatus", {"/C", "cd {link}; exit 5"}, "{real}", "9", nullptr, "", 5, "", "{link}\n\\0{real}\\0", true},
    {"UnchangedFolderReported", {"/C", "true; true"}, "{real}", "9", nullptr, "", 0, "", "{real}\n\\0\\0", true},
    // Plain words naming a program run without a shell: nothing to report.
    {"PlainProgramRunsDirectly", {"/C", "printf %s,%s plain café"}, "{real}", "9", nullptr, "", 0,
     "plain,café", "", true},
    {"UnknownProgramLeftToShell", {"/C", "no-such-program-zz"}, "{real}", "9", nullptr, "", 127, "", "{real}\n\\0\\0",
     false},
    {"ManyPlainWords", {"/C", "printf %s. 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 "
                              "29 30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50 51 52 53 54 55 56 57 "
                              "58 59 60 61 62 63 64 65 66 67 68 69 70"},
     "{real}", nullptr, nullptr, "", 0,
     "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25.26.27.28.29.30.31.32.33.34.35.36.37.38.39."
     "40.41.42.43.44.45.46.47.48.49.50.51.52.53.54.55.56.57.58.59.60.61.62.63.64.65.66.67.68.69.70.",
     "", true},
    {"PlainProgramStatusKept", {"/C", "false"}, "{real}", "9", nullptr, "", 1, "", "", true},
    {"PositionalParametersAreEmpty", {"/C", "echo \"[$1][$#]\""}, "{real}", nullptr, nullptr, "", 0,
     "[][0]\n", "", true},
    {"CommandsDoNotHoldReport", {"/C", "sh -c 'true >&9' 2>/dev/null && echo open || echo shut"},
     "{real}", "9", nullptr, "", 0, "shut\n", "{real}\n\\0\\0", true},
    {"CdInCompoundLine", {"/C", "cd /tmp; cd"}, "{real}", nullptr, nullptr, "", 0, "/tmp\n", "", true},
    {"CdWithArgumentFails", {"/C", "cd {base}/missing 2>/dev/null || echo failed; cd"}, "{real}",
     nullptr, nullptr, "", 0, "failed\n{real}\n", "", true},
    {"LineReachesCommandUnchanged", {"/C", "printf '%s\\n' \"café \\$HOME\" 'a  b' '`x`'"},
     "{real}", nullptr, nullptr, "", 0, "café $HOME\na  b\n`x`\n", "", true},
    {"ArgumentsJoinedWithSpaces", {"/C", "echo", "a", "b"}, "{real}", nullptr, nullptr, "", 0, "a b\n", "", true},
    {"LowerCaseSwitch", {"/c", "echo lower"}, "{real}", nullptr, nullptr, "", 0, "lower\n", "", true},
    {"InvalidFdTwoDigits", {"/C", "cd /tmp; echo ok"}, "{real}", "12", nullptr, "", 0, "ok\n", "", true},
    {"InvalidFdFirstDigitValid", {"/C", "cd /tmp; echo ok"}, "{real}", "93", nullptr, "", 0, "ok\n", "", true},
    {"InvalidFdLetter", {"/C", "cd /tmp; echo ok"}, "{real}", "x", nullptr, "", 0, "ok\n", "", true},
    {"InvalidFdStandardError", {"/C", "cd /tmp; echo ok"}, "{real}", "2", nullptr, "", 0, "ok\n", "", true},
    {"EmptyLineDoesNothing", {"/C", ""}, "{real}", "9", nullptr, "", 0, "", "", true},
    {"MissingLineDoesNothing", {"/C"}, "{real}", "9", nullptr, "", 0, "", "", true},
    // "BANGRUN " before a line with "!" runs the line itself where no BANGRUN is on PATH.
    {"MissingBangrunRunsTheLine", {"/C", "BANGRUN echo \"Hello, world!\""}, "{real}", nullptr, nullptr, "", 0,
     "Hello, world!\n", "", true},
    {"MissingBangrunPlainLine", {"/C", "BANGRUN printf %s hi!"}, "{real}", nullptr, nullptr, "", 0, "hi!", "", true},
    {"BangrunOnlyAsZerakWritesIt", {"/C", "bangrun echo hi!"}, "{real}", nullptr, nullptr, "", 127, "", "", false},
    // The way-out words name /X under zerak, and run as they stand elsewhere.
    {"ExitNamesTheWayOut", {"/C", " Exit "}, "{real}", "9", nullptr, "", 0,
     "zcmd: each line runs in a shell of its own; /X leaves Zerak\n", "", true},
    {"LogoutNamesTheWayOut", {"/C", "logout"}, "{real}", "9", nullptr, "", 0,
     "zcmd: each line runs in a shell of its own; /X leaves Zerak\n", "", true},
    {"QuitNamesTheWayOut", {"/C", "quit"}, "{real}", "9", nullptr, "", 0,
     "zcmd: each line runs in a shell of its own; /X leaves Zerak\n", "", true},
    {"ExitWithStatusRuns", {"/C", "exit 4"}, "{real}", "9", nullptr, "", 4, "", "{real}\n\\0\\0", true},
    {"ExitOutsideZerakRuns", {"/C", "exit"}, "{real}", nullptr, nullptr, "", 0, "", "", true},
    // "source" where the shell has only ".": the file runs in the line's shell, with its arguments.
    {"SourceRunsInTheLinesShell", {"/C", "echo 'X=$#:$1' > {base}/s; source {base}/s a; echo $X"}, "{real}", nullptr,
     nullptr, "", 0, "1:a\n", "", true},
    {"InteractiveShell", {}, "{real}", "9", "/bin/sh", "echo hi; pwd; exit 4", 4, "hi\n{real}\n", "", false},
    {"InteractiveDefaultShell", {}, "{real}", nullptr, "", "exit 6", 6, "", "", false},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ZcmdCaseTest : public ZcmdTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ZcmdCaseTest, Runs) {
    const Case& c = GetParam();
    Invocation run;
    for (const std::string& a : c.args) run.args.push_back(expand(a.c_str()));
    run.env.push_back("PATH=/usr/bin:/bin");
    run.env.push_back("HOME=" + base);
    if (c.pwd != nullptr) run.env.push_back("PWD=" + expand(c.pwd));
    if (c.folderFd != nullptr) run.env.push_back(std::string("ZERAK_REPORT_FD=") + c.folderFd);
    if (c.shell != nullptr) run.env.push_back(std::string("SHELL=") + c.shell);
    run.folder = real;
    run.input = c.input;
    Outcome got = runZcmd(run);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.out, expand(c.out));
    EXPECT_EQ(shownFolderSections(got.report), expand(c.report));
    if (c.quiet) {
        EXPECT_EQ(got.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ZcmdCaseTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// The folder in odd shapes: names that hold any byte but the null, the folder
// before it, a removed folder, a line cut short by a signal, and the
// descriptors commands see. {made} is the folder the case makes (under
// {base}); the child starts in it when the case says so, else in {real}.
struct FolderCase {
    const char* name;
    const char* make;     // made under {base} when not nullptr
    bool startInMade;
    bool removeMade;      // removed once zcmd stands in it
    const char* pwd;      // nullptr: unset
    const char* oldpwd;   // nullptr: unset
    const char* line;
    int status;
    const char* out;
    const char* err;
    const char* report;   // nulls as \0
};

const FolderCase folderCases[] = {
    // The name that made the last line of a line-by-line report say /etc.
    {"NewlineInNameArrivesWhole", "x\n/etc", false, false, "{real}", nullptr, "cd {base}/x*/etc", 0, "", "",
     "{base}/x\n/etc\n\\0{real}\\0"},
    {"TrailingNewlineKept", "t\n", false, false, "{real}", nullptr, "cd {base}/t?", 0, "", "",
     "{base}/t\n\n\\0{real}\\0"},
    {"ControlsAndInvalidUtf8Kept", "e\x1b[2J\x01\xff\x7f", false, false, "{real}", nullptr, "cd {base}/e*", 0, "",
     "", "{base}/e\x1b[2J\x01\xff\x7f\n\\0{real}\\0"},
    {"OldFolderInherited", nullptr, false, false, "{real}", "/usr", "true; true", 0, "", "", "{real}\n\\0/usr\\0"},
    {"OldFolderUnset", nullptr, false, false, "{real}", nullptr, "true; true", 0, "", "", "{real}\n\\0\\0"},
    {"CdDashGoesBack", nullptr, false, false, "{real}", "/usr", "cd -", 0, "/usr\n", "", "/usr\n\\0{real}\\0"},
    {"CdDashAfterTwoCds", nullptr, false, false, "/usr", nullptr, "cd /etc; cd /var; cd -", 0, "/etc\n", "",
     "/etc\n\\0/var\\0"},
    // Ctrl-C and Ctrl-\ signal the whole line; the one to the interpreter is what matters here.
    {"InterruptedLineReports", nullptr, false, false, "{real}", nullptr, "cd /usr; kill -INT $$; echo on", 130, "",
     "", "/usr\n\\0{real}\\0"},
    {"QuitLineReports", nullptr, false, false, "{real}", nullptr, "cd /usr; kill -QUIT $$; echo on", 131, "", "",
     "/usr\n\\0{real}\\0"},
    {"TerminatedLineReports", nullptr, false, false, "{real}", nullptr, "cd /usr; kill -TERM $$; echo on", 143, "",
     "", "/usr\n\\0{real}\\0"},
    {"CommandsGetSignalsAtDefault", nullptr, false, false, "{real}", nullptr,
     "grep -E '^Sig(Blk|Ign)' /proc/self/status", 0, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n", "",
     "{real}\n\\0\\0"},
    // Control characters in the printed folder are shown, never sent.
    {"BareCdShowsControlsVisibly", "e\x1b[2J\x01\x7f\xc3\xa9", true, false, "{made}", nullptr, "cd", 0,
     "{base}/e^[[2J^A^?\xc3\xa9\n", "", ""},
    {"BareCdShowsControlsWithoutPwd", "e\x1b[?1049h\n", true, false, nullptr, nullptr, "cd", 0,
     "{base}/e^[[?1049h^J\n", "", ""},
    // A folder removed under zcmd: shown as it was, and lines still run in it.
    {"BareCdInRemovedFolder", "gone", true, true, "{made}", nullptr, "cd", 0, "{made} (deleted)\n", "", ""},
    {"LineInRemovedFolderRunsQuietly", "gone", true, true, "{made}", nullptr, "echo hi; echo oops >&2", 0, "hi\n",
     "oops\n", "\n\\0\\0"},
    {"CdUpFromRemovedFolder", "gone", true, true, "{made}", nullptr, "cd ..", 0, "", "", "{base}\n\\0\\0"},
    {"PlainLineInRemovedFolder", "gone", true, true, "{made}", nullptr, "printf %s ok", 0, "ok", "", ""},
    // Commands see exactly 0, 1 and 2 (and ls its own 3), whichever way zcmd runs them.
    {"DirectCommandSeesThreeDescriptors", nullptr, false, false, "{real}", nullptr, "ls /proc/self/fd", 0,
     "0\n1\n2\n3\n", "", ""},
    {"ShellCommandSeesThreeDescriptors", nullptr, false, false, "{real}", nullptr, "ls /proc/self/fd; true", 0,
     "0\n1\n2\n3\n", "", "{real}\n\\0\\0"},
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class ZcmdFolderTest : public ZcmdTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(ZcmdFolderTest, Runs) {
    const FolderCase& c = GetParam();
    std::string made = c.make != nullptr ? base + "/" + c.make : std::string();
    if (c.make != nullptr) std::filesystem::create_directories(made);
    auto fill = [&](const char* text) { return replaceAll(expand(text), "{made}", made); };
    Invocation run;
    run.args = {"/C", fill(c.line)};
    run.env = {"PATH=/usr/bin:/bin", "HOME=" + base, "ZERAK_REPORT_FD=9"};
    if (c.pwd != nullptr) run.env.push_back("PWD=" + fill(c.pwd));
    if (c.oldpwd != nullptr) run.env.push_back(std::string("OLDPWD=") + c.oldpwd);
    run.folder = c.startInMade ? made : real;
    run.removeFolder = c.removeMade;
    Outcome got = runZcmd(run);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.out, fill(c.out));
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(shownFolderSections(got.report), fill(c.report));
}

INSTANTIATE_TEST_SUITE_P(Folders, ZcmdFolderTest, ::testing::ValuesIn(folderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.name);
                         });

// A folder name of some 4,000 bytes, as deep as a path may go, comes back whole.
TEST_F(ZcmdTest, LongFolderNameArrivesWhole) {
    std::string folder = base;
    while (folder.size() + 251 < 4000) folder += "/" + std::string(250, 'n');
    folder += "/" + std::string(4000 - folder.size() - 1, 'e');
    ASSERT_EQ(folder.size(), 4000u);
    std::filesystem::create_directories(folder);
    Invocation run;
    run.args = {"/C", "cd " + folder};
    run.env = {"PATH=/usr/bin:/bin", "PWD=" + real, "ZERAK_REPORT_FD=9"};
    run.folder = real;
    Outcome got = runZcmd(run);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(shownFolderSections(got.report), folder + "\n\\0" + real + "\\0");
}

// A plain line naming a file that cannot be executed is reported by zcmd,
// with the shell's status for a command that cannot run.
TEST_F(ZcmdTest, ProgramThatCannotStartIsReported) {
    std::string program = real + "/garbage";
    FILE* file = fopen(program.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs("\x7f" "ELF not really", file);
    fclose(file);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    Invocation run;
    run.args = {"/C", "./garbage"};
    run.env = {"PATH=/usr/bin:/bin"};
    run.folder = real;
    Outcome got = runZcmd(run);
    EXPECT_EQ(got.status, 127);
    EXPECT_EQ(got.err, "zcmd: cannot run ./garbage: Exec format error\n");
}

// zerak may set the variable without opening the descriptor.
TEST_F(ZcmdTest, ReportDescriptorNotOpenIsIgnored) {
    Invocation run;
    run.args = {"/C", "cd /tmp; echo ok"};
    run.env = {"PATH=/usr/bin:/bin", "ZERAK_REPORT_FD=9"};
    run.folder = real;
    run.reportPipe = false;
    Outcome got = runZcmd(run);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "ok\n");
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.report, "");
}

}  // namespace
