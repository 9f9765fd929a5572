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
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (run.reportPipe) dup2(rep[1], 9);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1], rep[0], rep[1]})
            if (fd != 9 || !run.reportPipe) close(fd);
        if (!run.reportPipe) close(9);
        if (chdir(run.folder.c_str()) != 0) _exit(120);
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
    const char* folderFd;  // ZERAK_FOLDER_FD; nullptr: unset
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
    {"FolderReported", {"/C", "cd /tmp"}, "{real}", "9", nullptr, "", 0, "", "/tmp\n", true},
    {"ReportKeepsStatus", {"/C", "cd {link}; exit 5"}, "{real}", "9", nullptr, "", 5, "", "{link}\n", true},
    {"UnchangedFolderReported", {"/C", "true; true"}, "{real}", "9", nullptr, "", 0, "", "{real}\n", true},
    // Plain words naming a program run without a shell: nothing to report.
    {"PlainProgramRunsDirectly", {"/C", "printf %s,%s plain café"}, "{real}", "9", nullptr, "", 0,
     "plain,café", "", true},
    {"UnknownProgramLeftToShell", {"/C", "no-such-program-zz"}, "{real}", "9", nullptr, "", 127, "", "{real}\n",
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
     "{real}", "9", nullptr, "", 0, "shut\n", "{real}\n", true},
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
    if (c.folderFd != nullptr) run.env.push_back(std::string("ZERAK_FOLDER_FD=") + c.folderFd);
    if (c.shell != nullptr) run.env.push_back(std::string("SHELL=") + c.shell);
    run.folder = real;
    run.input = c.input;
    Outcome got = runZcmd(run);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.out, expand(c.out));
    EXPECT_EQ(got.report, expand(c.report));
    if (c.quiet) {
        EXPECT_EQ(got.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ZcmdCaseTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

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
    run.env = {"PATH=/usr/bin:/bin", "ZERAK_FOLDER_FD=9"};
    run.folder = real;
    run.reportPipe = false;
    Outcome got = runZcmd(run);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "ok\n");
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.report, "");
}

}  // namespace
