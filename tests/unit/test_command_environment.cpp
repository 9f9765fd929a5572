// Tests of the environment each start of the interpreter gets: what passes
// from zerak's own before and after a line handed the state back, what each
// run gets afresh, and zerak's folder on PATH.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/session/command_environment.h"

namespace {

struct EnvironmentCase {
    const char* name;
    std::vector<const char*> own;
    bool handedBack;
    std::vector<std::string> handed;
    std::string aliases;
    std::string folder;
    std::vector<std::string> expected;
};

const std::vector<std::string> runTail = {"TERM=xterm-256color", "ZERAK_REPORT_FD=9", "ZERAK_START_COLUMN=7"};

std::vector<std::string> with(std::vector<std::string> front, const std::vector<std::string>& tail = runTail) {
    front.insert(front.end(), tail.begin(), tail.end());
    return front;
}

const EnvironmentCase environmentCases[] = {
    {"OwnPassesWhole", {"HOME=/h", "PATH=/bin", "LANG=C"}, false, {}, "", "/opt/z",
     with({"HOME=/h", "PATH=/bin:/opt/z", "LANG=C"})},
    {"SizeAndTerminalSetAfresh", {"TERM=vt100", "COLUMNS=132", "LINES=50", "ZERAK_REPORT_FD=3", "A=1"}, false, {}, "",
     "", with({"A=1"})},
    {"PathAlreadyHoldsTheFolder", {"PATH=/opt/z:/bin"}, false, {}, "", "/opt/z", with({"PATH=/opt/z:/bin"})},
    {"PathOfAPrefixStillGetsTheFolder", {"PATH=/opt/zz"}, false, {}, "", "/opt/z", with({"PATH=/opt/zz:/opt/z"})},
    {"EmptyPathGetsTheFolderAlone", {"PATH="}, false, {}, "", "/opt/z", with({"PATH=/opt/z"})},
    {"NoPathGetsTheDefault", {"HOME=/h"}, false, {}, "", "/opt/z",
     with({"HOME=/h", "PATH=/usr/local/bin:/usr/bin:/bin:/opt/z"})},
    {"NoPathNoFolderNoPath", {"HOME=/h"}, false, {}, "", "", with({"HOME=/h"})},
    // After a hand-back: zerak's own one-run variables and names no shell
    // holds, then the session's.
    {"HandedBackReplacesOwn", {"HOME=/h", "PWD=/x", "BASH_FUNC_f%%=() { :; }", "9X=y", "SHLVL=1"}, true,
     {"HOME=/new", "EDITOR=vi"}, "", "",
     with({"PWD=/x", "BASH_FUNC_f%%=() { :; }", "9X=y", "SHLVL=1", "HOME=/new", "EDITOR=vi"})},
    {"HandedBackPathGetsTheFolder", {"PATH=/bin"}, true, {"PATH=/usr/bin"}, "", "/opt/z",
     with({"PATH=/usr/bin:/opt/z"})},
    {"AliasesGoLast", {"A=1", "ZERAK_ALIASES=old"}, false, {}, "alias 'll=ls -l'\n", "",
     with({"A=1"}, {"TERM=xterm-256color", "ZERAK_REPORT_FD=9", "ZERAK_START_COLUMN=7",
                    "ZERAK_ALIASES=alias 'll=ls -l'\n"})},
};

class CommandEnvironmentTest : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(CommandEnvironmentTest, IsMadeFromOwnAndSession) {
    const EnvironmentCase& c = GetParam();
    std::vector<const char*> own = c.own;
    own.push_back(nullptr);
    InterpreterSession session;
    session.environmentKnown = c.handedBack;
    session.environment = c.handed;
    session.aliasDefinitions = c.aliases;
    EXPECT_EQ(commandEnvironment(own.data(), session, c.folder, 7), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandEnvironmentTest, testing::ValuesIn(environmentCases),
                         [](const testing::TestParamInfo<EnvironmentCase>& info) { return info.param.name; });

TEST(OneRunVariable, NamesOnlyWholeNames) {
    EXPECT_TRUE(isOneRunVariable("PWD=/"));
    EXPECT_TRUE(isOneRunVariable("_=/bin/ls"));
    EXPECT_TRUE(isOneRunVariable("ZERAK_START_COLUMN=1"));
    EXPECT_FALSE(isOneRunVariable("PWDX=/"));
    EXPECT_FALSE(isOneRunVariable("PW=/"));
    EXPECT_FALSE(isOneRunVariable("PWD"));
    EXPECT_TRUE(namesVariable("PATH=", "PATH"));
    EXPECT_FALSE(namesVariable("PATHS=", "PATH"));
}

}  // namespace
