// Tests of what a line hands back: the report read into its parts (whole or
// not at all, in the quoting of dash and of bash), and the console keeping the
// state for the lines after it, over the in-memory console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/session/handback.h"
#include "console/system/memory/memory_console.h"

namespace {

using namespace std::string_literals;

const std::string folderPart = "/etc\n\0/usr\0"s;
const std::string stateMark = "zerak-state 1\0"s;

std::string report(const std::string& mask, const std::string& exports, const std::string& aliases,
                   const std::string& folder = folderPart) {
    return folder + stateMark + mask + '\0' + exports + '\0' + aliases + '\0';
}

struct ReportCase {
    const char* name;
    std::string report;
    bool whole;
    bool hasState;
    int fileMask;
    std::vector<std::string> environment;
    std::string aliasDefinitions;
};

const ReportCase reportCases[] = {
    {"FolderOnly", folderPart, true, false, 0, {}, ""},
    {"NoVariablesNoAliases", report("0022\n", "", ""), true, true, 022, {}, ""},
    // dash: single quotes, a quote as '"'"', a NAME alone for a variable exported without a value.
    {"DashQuoting",
     report("0077\n",
            "export A='1'\nexport B='multi\nline'\nexport C='x'\"'\"'y'\nexport D=''\nexport E\n"
            "export F='$HOME `x` \\ \"'\n",
            "ll='ls -l'\nq='it'\"'\"'s'\n"),
     true, true, 077, {"A=1", "B=multi\nline", "C=x'y", "D=", "F=$HOME `x` \\ \""},
     "alias 'll=ls -l'\nalias 'q=it'\\''s'\n"},
    // bash as sh: double quotes with their escapes, $'...' for control characters, "alias " before each.
    {"BashQuoting",
     report("0027",
            "export A=\"x'y\"\nexport B=$'multi\\nline'\nexport C=\"\\$\\`\\\"\\\\\"\nexport D=\"\"\n"
            "export E=$'\\t\\x41\\101\\e\\'\\\\'\n",
            "alias ll='ls -l'\n"),
     true, true, 027, {"A=x'y", "B=multi\nline", "C=$`\"\\", "D=", "E=\tAA\x1b'\\"}, "alias 'll=ls -l'\n"},
    // The variables of one run stay zerak's: the folder's, the shell's, the terminal's, zcmd's.
    {"OneRunVariablesLeftOut",
     report("0022\n",
            "export OLDPWD='/a'\nexport PWD='/b'\nexport SHLVL='3'\nexport _='/bin/x'\nexport TERM='dumb'\n"
            "export COLUMNS='9'\nexport LINES='9'\nexport ZERAK_REPORT_FD='9'\nexport ZERAK_START_COLUMN='1'\n"
            "export ZERAK_ALIASES='x'\nexport __zerak_status='0'\nexport KEPT='yes'\nexport PWDX='also'\n",
            ""),
     true, true, 022, {"KEPT=yes", "PWDX=also"}, ""},
    // A line that ended in a removed folder still hands its state back.
    {"StateWithoutFolder", report("0022\n", "export A='1'\n", "", "\n\0\0"s), true, true, 022, {"A=1"}, ""},
    {"Empty", "", false, false, 0, {}, ""},
    {"FolderCutShort", "/etc\n\0/usr"s, false, false, 0, {}, ""},
    {"ThreeSections", "/etc\n\0/usr\0/var\0"s, false, false, 0, {}, ""},
    {"StateCutShort", report("0022\n", "export A='1'\n", "").substr(0, folderPart.size() + 20), false, false, 0, {}, ""},
    {"StateWithoutItsLastEnd", report("0022\n", "export A='1'\n", "x='y'\n").substr(0, 51), false, false, 0, {}, ""},
    {"OtherMark", "/etc\n\0/usr\0zerak-state 2\0"s + "0022\n\0\0\0"s, false, false, 0, {}, ""},
    {"MaskNotOctal", report("0089\n", "", ""), false, false, 0, {}, ""},
    {"MaskTooLong", report("00022\n", "", ""), false, false, 0, {}, ""},
    {"QuoteLeftOpen", report("0022\n", "export A='1\n", ""), false, false, 0, {}, ""},
    {"TextAfterTheValue", report("0022\n", "export A='1' B='2'\n", ""), false, false, 0, {}, ""},
    {"UnquotedExpansion", report("0022\n", "export A=$HOME\n", ""), false, false, 0, {}, ""},
    {"ExpansionInDoubleQuotes", report("0022\n", "export A=\"$HOME\"\n", ""), false, false, 0, {}, ""},
    {"NullFromAnEscape", report("0022\n", "export A=$'a\\0b'\n", ""), false, false, 0, {}, ""},
    {"NullFromAHexEscape", report("0022\n", "", "x=$'\\x00'\n"), false, false, 0, {}, ""},
    {"AliasWithoutValue", report("0022\n", "", "ll\n"), true, true, 022, {}, ""},
    {"AliasQuoteLeftOpen", report("0022\n", "", "ll='ls\n"), false, false, 0, {}, ""},
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class ReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportTest, ReadsWholeOrNotAtAll) {
    const ReportCase& c = GetParam();
    HandedBack back;
    EXPECT_EQ(readHandedBack(c.report, back), c.whole);
    EXPECT_EQ(back.hasState, c.hasState);
    if (!c.whole) {
        EXPECT_FALSE(back.hasFolder);
        return;
    }
    EXPECT_EQ(back.fileMask, c.fileMask);
    EXPECT_EQ(back.environment, c.environment);
    EXPECT_EQ(back.aliasDefinitions, c.aliasDefinitions);
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportTest, ::testing::ValuesIn(reportCases),
                         [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

TEST(ReportFolderTest, FolderAndPreviousTakenApart) {
    HandedBack back;
    ASSERT_TRUE(readHandedBack("/a\nb\n\0/old\0"s, back));
    EXPECT_TRUE(back.hasFolder);
    EXPECT_EQ(back.folder, "/a\nb");
    EXPECT_EQ(back.previousFolder, "/old");
    ASSERT_TRUE(readHandedBack("etc\n\0/usr\0"s, back));
    EXPECT_FALSE(back.hasFolder);
}

// An environment of a mebibyte, in one variable and in many, arrives whole.
TEST(ReportFolderTest, AMebibyteOfEnvironmentArrivesWhole) {
    std::string big(1 << 20, 'v');
    std::string many;
    std::vector<std::string> expected = {"BIG=" + big};
    for (int i = 0; i < 4096; ++i) {
        std::string value(240, static_cast<char>('a' + i % 26));
        many += "export V" + std::to_string(i) + "='" + value + "'\n";
        expected.push_back("V" + std::to_string(i) + "=" + value);
    }
    HandedBack back;
    ASSERT_TRUE(readHandedBack(report("0022\n", "export BIG='" + big + "'\n" + many, ""), back));
    EXPECT_EQ(back.environment, expected);
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { openMemoryConsole(); }
};

// What one line hands back is what the next line starts with; a report that
// is not whole, or none at all, leaves it as it was.
TEST_F(SessionTest, TheNextLineStartsWithWhatTheLastHandedBack) {
    runCommand("first");
    EXPECT_FALSE(testSessionGiven().environmentKnown);
    EXPECT_EQ(testSessionGiven().fileMask, -1);

    setTestReport(report("0077\n", "export EDITOR='vim'\n", "ll='ls -l'\n"));
    runCommand("export EDITOR=vim");
    runCommand("echo $EDITOR");
    EXPECT_TRUE(testSessionGiven().environmentKnown);
    EXPECT_EQ(testSessionGiven().environment, std::vector<std::string>{"EDITOR=vim"});
    EXPECT_EQ(testSessionGiven().fileMask, 077);
    EXPECT_EQ(testSessionGiven().aliasDefinitions, "alias 'll=ls -l'\n");
    EXPECT_EQ(testFolderChanges(), std::vector<std::string>{"/etc /usr"});

    setTestReport(report("0077\n", "export EDITOR='vi", ""));  // torn
    runCommand("unset EDITOR");
    runCommand("cd");  // reports nothing
    runCommand("echo $EDITOR");
    EXPECT_EQ(testSessionGiven().environment, std::vector<std::string>{"EDITOR=vim"});
    EXPECT_EQ(testFolderChanges().size(), 1u);

    setTestReport(report("0022\n", "", ""));
    runCommand("unset EDITOR; unalias ll; umask 022");
    runCommand("echo $EDITOR");
    EXPECT_TRUE(testSessionGiven().environment.empty());
    EXPECT_EQ(testSessionGiven().fileMask, 022);
    EXPECT_EQ(testSessionGiven().aliasDefinitions, "");
}

// A variable larger than a program can be started with is not carried: the
// state stays as it was, the folder is taken.
TEST_F(SessionTest, AStateTooLargeToStartWithIsNotCarried) {
    setTestReport(report("0077\n", "export A='1'\n", ""));
    runCommand("export A=1");
    setTestReport(report("0022\n", "export HUGE='" + std::string(200000, 'h') + "'\n", "", "/tmp\n\0\0"s));
    runCommand(". ./huge.sh");
    runCommand("next");
    EXPECT_EQ(testSessionGiven().environment, std::vector<std::string>{"A=1"});
    EXPECT_EQ(testSessionGiven().fileMask, 077);
    EXPECT_EQ(testFolderChanges(), (std::vector<std::string>{"/etc /usr", "/tmp "}));
}

// A report of the folder alone (another interpreter's) moves the folder and
// keeps the state.
TEST_F(SessionTest, AFolderOnlyReportKeepsTheState) {
    setTestReport(report("0077\n", "export A='1'\n", ""));
    runCommand("export A=1");
    setTestReport("/tmp\n\0\0"s);
    runCommand("cd /tmp");
    runCommand("next");
    EXPECT_EQ(testSessionGiven().environment, std::vector<std::string>{"A=1"});
    EXPECT_EQ(testFolderChanges(), (std::vector<std::string>{"/etc /usr", "/tmp "}));
}

}  // namespace
