// Tests of the command-line options of zerak, zhelp and zcmd: the built
// programs are run with fork/exec, their output read from pipes or from a
// pseudo-terminal, to see the texts, the exit status and that the terminal
// is left alone.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int status = -1;  // the exit status, -1 when the program did not exit
    std::string out;
    std::string err;
};

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

int exitStatus(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

[[noreturn]] void execProgram(const std::string& program, const std::vector<std::string>& args) {
    std::string path = std::string(ZERAK_BIN_DIR) + "/" + program;
    std::vector<std::string> words = args;
    std::vector<char*> argv{path.data()};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(121);
}

// Standard output and standard error on pipes, standard input at its end.
Outcome runOnPipes(const std::string& program, const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        int nothing[2];
        if (pipe(nothing) != 0) _exit(120);
        close(nothing[1]);
        dup2(nothing[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {nothing[0], out[0], out[1], err[0], err[1]}) close(fd);
        execProgram(program, args);
    }
    close(out[1]);
    close(err[1]);
    Outcome outcome;
    outcome.out = readAll(out[0]);
    outcome.err = readAll(err[0]);
    outcome.status = exitStatus(child);
    return outcome;
}

struct OptionCase {
    const char* program;
    std::vector<std::string> args;
    int status;
    const char* outStart;     // what standard output begins with ("" for nothing at all)
    const char* errContains;  // a piece of standard error ("" for nothing at all)
};
// The status of a program that was not answered but went on to take over the
// terminal, which standard input on a pipe is not.
constexpr int wentOn = -1;

const OptionCase optionCases[] = {
    {"zerak", {"--version"}, 0, "zerak " ZERAK_VERSION "\nFree to use and to pass on", ""},
    {"zerak", {"--help"}, 0, "Usage: zerak [--help] [--version] [--screen COLSxROWS] [--history FILE] [--clipboard]\n", ""},
    {"zerak", {"--help", "--bogus"}, 0, "Usage: zerak", ""},
    {"zerak", {"--bogus"}, 2, "", "zerak: unknown option '--bogus'\nUsage: zerak [--help] [--version] [--screen COLSxROWS] [--history FILE] [--clipboard]\n"},
    // --screen: a size from 40x10 up, checked before the terminal is touched.
    {"zerak", {"--screen"}, 2, "", "zerak: --screen needs a value: COLSxROWS"},
    {"zerak", {"--screen", "39x25"}, 2, "", "zerak: --screen takes COLSxROWS from 40x10 to 512x256, not '39x25'"},
    {"zerak", {"--screen=80x9"}, 2, "", "not '80x9'"},
    {"zerak", {"--screen", "80x25x"}, 2, "", "not '80x25x'"},
    {"zerak", {"--screen", "80"}, 2, "", "not '80'"},
    {"zerak", {"--screen", "513x25"}, 2, "", "not '513x25'"},
    {"zerak", {"--screen", "80x25"}, wentOn, "", ""},  // a good size: on to the terminal
    {"zerak", {"--screen", "40x10"}, wentOn, "", ""},     // the bounds themselves are good sizes
    {"zerak", {"--screen", "512x256"}, wentOn, "", ""},
    {"zerak", {"--screen", "512x257"}, 2, "", "not '512x257'"},
    {"zerak", {"--screen", "40x9"}, 2, "", "not '40x9'"},
    // --history: a file name, any but the empty one.
    {"zerak", {"--history"}, 2, "", "zerak: --history needs a value: FILE"},
    {"zerak", {"--history="}, 2, "", "zerak: --history takes a file name"},
    // --clipboard: a switch alone.
    {"zerak", {"--clipboard"}, wentOn, "", ""},
    {"zerak", {"--clipboard=1"}, 2, "", "zerak: --clipboard takes no value"},
    {"zerak", {"-x"}, 2, "", "zerak: unknown option '-x'"},
    {"zerak", {"--bogus=1", "--help"}, 2, "", "zerak: unknown option '--bogus'"},
    {"zerak", {"--version=2"}, 2, "", "zerak: --version takes no value"},
    {"zerak", {"--", "--bogus", "--help"}, wentOn, "", ""},  // after "--" nothing is an option
    {"zerak", {"operand"}, wentOn, "", ""},                   // words that are no options are ignored
    {"zhelp", {"--version"}, 0, "zhelp " ZERAK_VERSION "\n", ""},
    {"zhelp", {"--help"}, 0, "Usage: zhelp [--help] [--version]\n", ""},
    {"zhelp", {"--bogus"}, 2, "", "zhelp: unknown option '--bogus'\nUsage: zhelp"},
    {"zcmd", {"--version"}, 0, "zcmd " ZERAK_VERSION "\nFree to use and to pass on", ""},
    {"zcmd", {"--help"}, 0, "Usage: zcmd [/C LINE]\n", ""},
    {"zcmd", {"--bogus"}, 2, "", "usage: zcmd [/C command line]"},
    // The line after /C is the user's, whatever it looks like.
    {"zcmd", {"/C", "printf '%s\\n' --help"}, 0, "--help\n", ""},
    {"zcmd", {"/c", "printf", "%s", "--version"}, 0, "--version", ""},
};

TEST(ProgramOptions, EachCaseGivesItsTextsAndStatus) {
    for (const OptionCase& option : optionCases) {
        std::string name = std::string(option.program);
        for (const std::string& arg : option.args) name += " " + arg;
        SCOPED_TRACE(name);
        Outcome outcome = runOnPipes(option.program, option.args);
        if (option.status == wentOn) {
            EXPECT_EQ(outcome.status, 1);
            EXPECT_NE(outcome.err.find("must be a terminal"), std::string::npos) << outcome.err;
            continue;
        }
        EXPECT_EQ(outcome.status, option.status);
        EXPECT_EQ(outcome.out.rfind(option.outStart, 0), 0u) << outcome.out;
        if (*option.outStart == '\0') {
            EXPECT_EQ(outcome.out, "");
        }
        if (*option.errContains == '\0') {
            EXPECT_EQ(outcome.err, "");
        } else {
            EXPECT_NE(outcome.err.find(option.errContains), std::string::npos) << outcome.err;
        }
    }
}

TEST(ProgramOptions, HelpNamesEveryOptionAndTheManual) {
    for (const char* program : {"zerak", "zhelp", "zcmd"}) {
        SCOPED_TRACE(program);
        Outcome outcome = runOnPipes(program, {"--help"});
        EXPECT_NE(outcome.out.find("--help "), std::string::npos);
        EXPECT_NE(outcome.out.find("--version "), std::string::npos);
        EXPECT_NE(outcome.out.find(std::string(program) + "(1)"), std::string::npos) << outcome.out;
    }
}

// The answer on a closed pipe is not an answer: the status says so.
TEST(ProgramOptions, AnswerThatCannotBeWrittenFails) {
    for (const char* program : {"zerak", "zhelp", "zcmd"}) {
        SCOPED_TRACE(program);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        close(out[0]);
        pid_t child = fork();
        if (child == 0) {
            signal(SIGPIPE, SIG_IGN);
            dup2(out[1], 1);
            close(out[1]);
            execProgram(program, {"--help"});
        }
        close(out[1]);
        EXPECT_EQ(exitStatus(child), 1);
    }
}

// On a terminal the answer is the text alone: no control sequence, and the
// terminal's modes as they were.
TEST(ProgramOptions, AnswersLeaveTheTerminalAlone) {
    for (const char* program : {"zerak", "zhelp"}) {
        for (const char* option : {"--version", "--help", "--bogus"}) {
            SCOPED_TRACE(std::string(program) + " " + option);
            int master = -1, slave = -1;
            struct winsize size = {25, 80, 0, 0};
            ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
            struct termios before{};
            ASSERT_EQ(tcgetattr(slave, &before), 0);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                setsid();
                ioctl(slave, TIOCSCTTY, 0);
                for (int fd : {0, 1, 2}) dup2(slave, fd);
                close(slave);
                close(master);
                execProgram(program, {option});
            }
            close(slave);
            std::string seen;
            for (;;) {
                struct pollfd ready = {master, POLLIN, 0};
                if (poll(&ready, 1, 30000) <= 0) break;  // a generous bound: the program ends at once
                char buffer[4096];
                ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0) break;  // the program has ended and its side of the terminal is closed
                seen.append(buffer, static_cast<size_t>(n));
            }
            EXPECT_EQ(exitStatus(child), std::strcmp(option, "--bogus") == 0 ? 2 : 0);
            EXPECT_EQ(seen.find('\033'), std::string::npos) << seen;
            EXPECT_NE(seen.find(program), std::string::npos) << seen;
            struct termios after{};
            ASSERT_EQ(tcgetattr(master, &after), 0);
            EXPECT_EQ(before.c_lflag, after.c_lflag);
            EXPECT_EQ(before.c_iflag, after.c_iflag);
            EXPECT_EQ(before.c_oflag, after.c_oflag);
            close(master);
        }
    }
}

}  // namespace
