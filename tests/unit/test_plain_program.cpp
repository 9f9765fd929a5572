// Tests of the program zerak starts in the bundled zcmd's place: only for a
// line of plain words whose first word is a program on the run's PATH, never
// for what zcmd answers itself, the shell's own words or an alias.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/run/plain_program.h"
#include "console/system/memory/memory_console.h"

namespace {

struct PlainCase {
    const char* name;
    const char* line;
    std::vector<std::string> environment;
    bool found;
    std::string program;
    std::vector<std::string> words;
};

const std::vector<std::string> runEnvironment = {"HOME=/h", "PATH=/usr/bin:/bin"};

const PlainCase plainCases[] = {
    {"FirstFolderOfPath", "ls -l /tmp", runEnvironment, true, "/usr/bin/ls", {"ls", "-l", "/tmp"}},
    {"LaterFolderOfPath", "  cat  a.txt ", runEnvironment, true, "/bin/cat", {"cat", "a.txt"}},
    {"ASlashStandsAsItIs", "/opt/tool x", runEnvironment, true, "/opt/tool", {"/opt/tool", "x"}},
    {"NotOnPath", "missing x", runEnvironment, false, "", {}},
    {"NoPath", "ls", {"HOME=/h"}, false, "", {}},
    {"ThePathOfTheRunNotZeraks", "cat x", {"PATH=/usr/bin"}, false, "", {}},
    {"BareCd", "cd", runEnvironment, false, "", {}},
    {"WayOut", " EXIT ", runEnvironment, false, "", {}},
    {"ShellOwnWord", "export A=1", runEnvironment, false, "", {}},
    {"Expansion", "ls $HOME", runEnvironment, false, "", {}},
    {"Redirection", "ls > out", runEnvironment, false, "", {}},
    {"Alias", "ls -a", {"PATH=/usr/bin", "ZERAK_ALIASES=alias 'ls=ls --color'\n"}, false, "", {}},
    {"AnotherAlias", "ls -a", {"PATH=/usr/bin", "ZERAK_ALIASES=alias 'll=ls -l'\n"}, true, "/usr/bin/ls",
     {"ls", "-a"}},
};

class PlainProgramTest : public testing::TestWithParam<PlainCase> {
protected:
    void SetUp() override { setTestRunnableFiles({"/usr/bin/ls", "/bin/cat", "/opt/tool"}); }
    void TearDown() override { forgetTestFolders(); }
};

TEST_P(PlainProgramTest, IsFoundOnlyForPlainWords) {
    const PlainCase& c = GetParam();
    std::string program;
    std::vector<std::string> words;
    EXPECT_EQ(findPlainProgram(c.line, c.environment, program, words), c.found);
    if (!c.found) return;
    EXPECT_EQ(program, c.program);
    EXPECT_EQ(words, c.words);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainProgramTest, testing::ValuesIn(plainCases),
                         [](const testing::TestParamInfo<PlainCase>& info) { return info.param.name; });

}  // namespace
