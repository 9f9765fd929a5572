// The way out of a command that no key ends: three Ctrl-C typed within a
// second end it, one more ends it forcefully; typed more slowly, or pasted,
// they are keys like any other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/system/memory/memory_console.h"

namespace {

using Step = TestCommandStep;

struct WayOutCase {
    const char* name;
    std::vector<Step> steps;
    int terminations, kills;
};

const std::string ctrlC = "\x03";

const WayOutCase wayOutCases[] = {
    {"three at once end it", {{Step::Type, ctrlC + ctrlC + ctrlC}, {Step::Sleep, "", 5000}}, 1, 0},
    {"three within a second", {{Step::Type, ctrlC}, {Step::Sleep, "", 400}, {Step::Type, ctrlC}, {Step::Sleep, "", 400},
      {Step::Type, ctrlC}, {Step::Sleep, "", 5000}}, 1, 0},
    {"a fourth ends it forcefully", {{Step::Type, ctrlC + ctrlC + ctrlC}, {Step::Sleep, "", 100},
      {Step::Type, ctrlC}, {Step::Sleep, "", 100000}}, 1, 1},
    {"three over more than a second", {{Step::Type, ctrlC + ctrlC}, {Step::Sleep, "", 1200}, {Step::Type, ctrlC},
      {Step::Sleep, "", 5000}}, 0, 0},
    {"the last three count", {{Step::Type, ctrlC}, {Step::Sleep, "", 1200}, {Step::Type, ctrlC}, {Step::Sleep, "", 300},
      {Step::Type, ctrlC}, {Step::Sleep, "", 100}, {Step::Type, ctrlC}, {Step::Sleep, "", 5000}}, 1, 0},
    {"pasted ones do not count", {{Step::Type, "\033[200~" + ctrlC + ctrlC + ctrlC + ctrlC + "\033[201~"},
      {Step::Sleep, "", 5000}}, 0, 0},
};

void PrintTo(const WayOutCase& c, std::ostream* out) { *out << c.name; }

class WayOutTest : public ::testing::TestWithParam<WayOutCase> {
protected:
    void SetUp() override { openMemoryConsole(); }
};

TEST_P(WayOutTest, CtrlCThreeTimesWithinASecond) {
    const WayOutCase& c = GetParam();
    setTestCommandSignalKeys(false);  // a command that takes Ctrl-C as a key, or ignores it
    setTestCommand(c.steps);
    runCommand("stubborn");
    EXPECT_EQ(testCommandEndings(false), c.terminations);
    EXPECT_EQ(testCommandEndings(true), c.kills);
    setTestCommandSignalKeys(true);
}

INSTANTIATE_TEST_SUITE_P(Cases, WayOutTest, ::testing::ValuesIn(wayOutCases),
                         [](const ::testing::TestParamInfo<WayOutCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name)) name += std::isalnum(ch) ? ch : '_';
                             return name;
                         });

}  // namespace
