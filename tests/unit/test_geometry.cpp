// The console at sizes other than 80x25: the layouts of the banner, the
// settings block, the entry log and the status line at several widths, the
// cells kept across a change of size, a command's output across one, and the
// rows that scroll off the top passed on for the terminal's scrollback.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/model/renderer.h"
#include "console/model/screen.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"
#include "shell/shell.h"

namespace {

std::string rowText(int row) { return cp437Bytes(screenRowText(row)); }

std::string padded(const std::string& text) { return text + std::string(screenColumns - text.size(), ' '); }

TEST(GeometryTest, CommandOutputAfterAResizeContinuesUnderTheCursor) {
    openMemoryConsole(25, 80);
    moveCursor(24, 1);
    writeText("echo");
    newLine();  // the echo on row 23, the cursor on the fresh row 24
    beginTestEmulation();
    resizeMemoryConsole(20, 60);
    EXPECT_EQ(cursorRow(), 19);
    feedTestEmulation("during\r\n");
    endTestEmulation();
    EXPECT_EQ(rowText(18), padded("echo"));
    EXPECT_EQ(rowText(19), padded("during"));
    openMemoryConsole();  // the classic size back for the other tests
}

// CP437 as the console holds it.
const std::string topLeft = "\xC9", doubleLine = "\xCD", cornerRight = "\xB8";

class LayoutTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { openMemoryConsole(25, GetParam()); }
    // The other tests read the size: they get the classic one back.
    void TearDown() override { openMemoryConsole(); }
};

// The banner: its 80 columns cut at the right edge, never wrapped, each row
// on a row of its own whatever the width.
TEST_P(LayoutTest, BannerIsCutAtTheRightEdge) {
    const int width = GetParam();
    moveCursor(screenRows - 1, 1);
    newLine();
    showBanner();
    newLine();
    writeText("after");
    std::string top = std::string(16, ' ') + topLeft + std::string(62, '\0') + cornerRight;
    for (int i = 17; i < 79; ++i) top[i] = doubleLine[0];
    std::string bottom = std::string(16, ' ') + "\xD3" + std::string(62, '\xC4') + "\xD9";
    const std::string rows[5] = {
        top,
        " Zerak 2.31     \xBA Zerak - a command shell for the PC text screen               \xB3",
        std::string(16, ' ') + "\xBA Brackets, queued lines, history of 50 and switches: see HELP \xB3",
        std::string(16, ' ') + "\xBA Free to use and to pass on; it comes with no warranty.       \xB3",
        bottom,
    };
    int first = 1;
    while (first < screenRows && rowText(first).substr(16, 1) != topLeft) ++first;
    for (int i = 0; i < 5; ++i) {
        std::string expected = rows[i].substr(0, static_cast<size_t>(width));
        EXPECT_EQ(rowText(first + i), padded(expected)) << "row " << i << " at " << width;
    }
    // Nothing of it wrapped onto the rows below.
    for (int row = first + 5; row < screenRows - 1; ++row) EXPECT_EQ(rowText(row), padded("")) << row;
    EXPECT_EQ(rowText(screenRows - 1).substr(0, 5), "after");
}

// The settings block fits every width from 40 columns on, one line a row.
TEST_P(LayoutTest, SettingsBlockFitsEveryWidth) {
    ShellSettings = {};
    ShellSettings.pathDisplay = ShellSettings.dateTime = ShellSettings.deleteConfirm = 1;
    ShellSettings.foreground = 7;
    showSettings();
    const char* expected[] = {"Current Settings:",     "",
                              "  Path Display - ON",   "  Auto ClrScrn - OFF",
                              "  Date & Time  - ON",   "  Del Confirm  - ON",
                              "  Screen Color - 7  0", ""};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rowText(screenRows - 9 + i), padded(expected[i])) << "row " << i << " at " << GetParam();
}

// The entry log: each queued line on the status row behind its prompt; a
// text too long for the rest of the row starts on a row of its own.
TEST_P(LayoutTest, EntryLogKeepsTheLongTextRule) {
    const int width = GetParam();
    moveCursor(screenRows, 1);
    writeText("\xCD\xCD> ");
    std::string fits(static_cast<size_t>(width - 11), 'f');  // with the "," the field's W-10
    for (char c : fits + ",\rlast\r") queueTestKey(Text(1, static_cast<unsigned char>(c)));
    EXPECT_EQ(enterCommands(), 2);
    // The entry closed: its log moved up by the line end after it.
    EXPECT_EQ(rowText(screenRows - 4), padded("\xDA\xC4> " + fits));
    EXPECT_EQ(rowText(screenRows - 3), padded("\xD4\xCD> last"));
    EXPECT_EQ(rowText(screenRows - 2), padded(""));
    EXPECT_EQ(rowText(screenRows), padded(""));
    // A text wider than the rest of the row after the prompt (W-4): its own row.
    openMemoryConsole(25, width);
    moveCursor(screenRows - 1, 1);
    newLine();
    moveCursor(screenRows - 1, 1);
    writeText("\xCD\xCD> ");
    writeText(Text(static_cast<size_t>(width - 3), 'w'));
    EXPECT_EQ(rowText(screenRows - 2), padded("\xCD\xCD> "));
    EXPECT_EQ(rowText(screenRows - 1), padded(std::string(static_cast<size_t>(width - 3), 'w')));
}

INSTANTIATE_TEST_SUITE_P(Widths, LayoutTest, ::testing::Values(40, 60, 80, 100, 132),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// zcmd's bare cd on a terminal of the given width, the line starting at
// ZERAK_START_COLUMN; what it printed.
std::string folderShown(int columns, const char* startColumn, const std::string& folder) {
    int master = -1, slave = -1;
    struct winsize size = {25, static_cast<unsigned short>(columns), 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return "no pty";
    pid_t child = fork();
    if (child == 0) {
        dup2(slave, 1);
        close(master);
        close(slave);
        std::string program = std::string(ZERAK_BIN_DIR) + "/zcmd";
        std::string pwd = "PWD=" + folder;
        std::string start = std::string("ZERAK_START_COLUMN=") + (startColumn ? startColumn : "");
        std::vector<char*> envp = {pwd.data()};
        if (startColumn) envp.push_back(start.data());
        envp.push_back(nullptr);
        if (chdir(folder.c_str()) != 0) _exit(3);
        char* argv[] = {program.data(), const_cast<char*>("/C"), const_cast<char*>("cd"), nullptr};
        execve(program.c_str(), argv, envp.data());
        _exit(4);
    }
    close(slave);
    std::string out;
    char bytes[4096];
    ssize_t n;
    while ((n = read(master, bytes, sizeof bytes)) > 0) out.append(bytes, static_cast<size_t>(n));
    close(master);
    waitpid(child, nullptr, 0);
    return out;
}

struct FolderCase {
    int columns;
    const char* startColumn;
    bool cut;
};

// A folder too long for the rest of its row: its end after "...", exactly
// filling the row; one that fits, or zcmd outside zerak: whole.
TEST(FolderCutTest, LongFolderShownByItsEndOnItsRow) {
    char base[] = "/tmp/zerak-folder-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    std::string folder = std::string(base) + "/a_rather_long_folder_name_one/another_long_name_two/three";
    ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
    // The folder is 80 characters and more: it fits only where its row leaves room.
    const FolderCase cases[] = {{80, "23", true}, {40, "23", true}, {132, "23", false}, {80, "1", true},
                                {80, nullptr, false}, {100, "23", true}, {132, "40", false}};
    for (const FolderCase& c : cases) {
        std::string shown = folderShown(c.columns, c.startColumn, folder);
        SCOPED_TRACE(std::to_string(c.columns) + " columns from " + (c.startColumn ? c.startColumn : "-"));
        ASSERT_GE(shown.size(), 2u);
        ASSERT_EQ(shown.substr(shown.size() - 2), "\r\n");
        std::string line = shown.substr(0, shown.size() - 2);
        if (!c.cut) {
            EXPECT_EQ(line, folder);
            continue;
        }
        int room = c.columns - std::atoi(c.startColumn) + 1;
        EXPECT_EQ(static_cast<int>(line.size()), room);
        EXPECT_EQ(line.substr(0, 3), "...");
        EXPECT_EQ(folder.substr(folder.size() - (line.size() - 3)), line.substr(3));
    }
    ASSERT_EQ(system((std::string("rm -rf ") + base).c_str()), 0);
}

}  // namespace
