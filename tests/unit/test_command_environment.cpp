// Tests of the environment each start of the interpreter gets: what passes
// from zerak's own before and after a line handed the state back, what each
// run gets afresh, and zerak's folder on PATH; and whether a start can take
// the session at all.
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

struct FitCase {
    const char* name;
    std::vector<const char*> own;
    std::vector<std::string> handed;
    std::size_t aliases;
    bool fits;
};

// 100 bytes in one variable, 70,000 in all, 8 for each entry; 65,536 kept
// for what every run adds and the line.
const StartLimits smallLimits = {70000, 100, 8};

const FitCase fitCases[] = {
    {"Nothing", {}, {}, 0, true},
    {"AVariableOfTheMost", {}, {std::string(99, 'v')}, 0, true},
    {"AVariableBeyondOne", {}, {std::string(100, 'v')}, 0, false},
    {"AliasesWithinOne", {}, {}, 83, true},
    {"AliasesBeyondOne", {}, {}, 84, false},
    // 65,536 and 41 variables of 99 bytes (+1 +8) make 69,964; 42 make 70,072.
    {"ManyWithinTheTotal", {}, std::vector<std::string>(41, std::string(99, 'v')), 0, true},
    {"ManyBeyondTheTotal", {}, std::vector<std::string>(42, std::string(99, 'v')), 0, false},
    // Zerak's own variables of one run go to every start too; its others do not.
    {"OwnOneRunVariablesCount", {"PWD=/a/long/folder/name/for/the/count/of/the/total/of/the/start/limits"},
     std::vector<std::string>(41, std::string(99, 'v')), 0, false},
    {"OwnOtherVariablesDoNot", {"HOME=/a/long/folder/name/for/the/count/of/the/total/of/the/start/limits"},
     std::vector<std::string>(41, std::string(99, 'v')), 0, true},
};

class SessionFitTest : public testing::TestWithParam<FitCase> {};

TEST_P(SessionFitTest, FitsOnlyWithinTheLimits) {
    const FitCase& c = GetParam();
    std::vector<const char*> own = c.own;
    own.push_back(nullptr);
    InterpreterSession session;
    session.environmentKnown = true;
    session.environment = c.handed;
    session.aliasDefinitions = std::string(c.aliases, 'a');
    EXPECT_EQ(sessionFitsStart(own.data(), session, smallLimits), c.fits);
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionFitTest, testing::ValuesIn(fitCases),
                         [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

}  // namespace
