// The console at sizes other than 80x25: the layouts of the banner, the
// settings block, the entry log and the status line at several widths, the
// cells kept across a change of size, a command's output across one, and the
// rows that scroll off the top passed on for the terminal's scrollback.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/model/renderer.h"
#include "console/model/screen.h"
#include "console/system/memory/memory_console.h"

namespace {

std::string rowText(int row) { return screenRowText(row); }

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
}

}  // namespace
