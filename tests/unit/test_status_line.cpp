// The status line after a change of the screen's size at the prompt: drawn
// again, its folder asked of the interpreter anew, when the width changed
// while it still stands on the status row; left as it is when only the
// height changed or when the row has scrolled up since.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"
#include "shell/settings.h"

namespace {

int folderAsked = 0;

// The interpreter's bare "cd": a folder that says the width it was printed for.
void printFolder(const Text& line) {
    if (line != Text("cd")) return;
    ++folderAsked;
    writeText("/w" + Text(std::to_string(screenColumns)));
}

struct Resize {
    const char* name;
    bool scrolledUp;                       // a logged line scrolled the status row up first
    std::vector<std::pair<int, int>> sizes;  // rows x columns, one after another
    int folderAsked;                       // how often "cd" ran again
    const char* folderShown;               // the status row's folder at the end
};

const Resize resizes[] = {
    {"narrower", false, {{10, 40}}, 1, "/w40"},
    {"narrower and back", false, {{10, 40}, {25, 80}}, 2, "/w80"},
    {"wider", false, {{30, 100}}, 1, "/w100"},
    {"taller only", false, {{40, 80}, {12, 80}}, 0, "/w80"},
    {"no change", false, {}, 0, "/w80"},
    {"after a logged line", true, {{10, 40}}, 0, nullptr},
};

void PrintTo(const Resize& c, std::ostream* out) { *out << c.name; }

class StatusLineTest : public ::testing::TestWithParam<Resize> {
protected:
    void SetUp() override {
        openMemoryConsole(25, 80);
        ShellSettings.dateTime = 1;
        ShellSettings.pathDisplay = 1;
        liveClock = 0;
        setTestCommandRunner(printFolder);
        folderAsked = 0;
    }
    void TearDown() override { openMemoryConsole(); }
};

TEST_P(StatusLineTest, DrawnAgainForANewWidth) {
    const Resize& c = GetParam();
    setColours(0, 7);
    moveCursor(24, 1);
    newLine();
    writeStatusLine();
    moveCursor(25, 5);
    ASSERT_EQ(folderAsked, 1);
    folderAsked = 0;
    if (c.scrolledUp) {
        moveCursor(24, 1);
        newLine();
        writeText("\xCD\xCD> logged");
        statusLineScrolledUp();
        moveCursor(25, 5);
    }
    for (const auto& size : c.sizes) {
        resizeMemoryConsole(size.first, size.second);
        EXPECT_EQ(readKeyWithClock(), keyScreenResized);
    }
    EXPECT_EQ(folderAsked, c.folderAsked);
    // The cursor stays in the field.
    EXPECT_EQ(cursorRow(), screenRows);
    EXPECT_EQ(cursorColumn(), 5);
    if (!c.folderShown) {
        EXPECT_EQ(screenRowText(screenRows - 1).substr(0, 10), "\xCD\xCD> logged");
        return;
    }
    const Text expected = "12-22-2026 10:30:00 \xBA " + Text(c.folderShown);
    EXPECT_EQ(screenRowText(screenRows - 1), expected + spaces(screenColumns - textLength(expected)));
    for (int column = 1; column <= screenColumns; ++column)
        EXPECT_EQ(readScreenAttribute(screenRows - 1, column), 0x70) << column;
}

INSTANTIATE_TEST_SUITE_P(Resizes, StatusLineTest, ::testing::ValuesIn(resizes),
                         [](const ::testing::TestParamInfo<Resize>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace
