// Tests of the help viewer over the in-memory console: the three pages as they
// stand on the screen at each pause, the colours taken from under the cursor,
// the pauses ended by any key, row 25 left alone, and a line wrapped at 40
// columns on just the rows it needs.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/system/memory/memory_console.h"
#include "help/help.h"

namespace {

// What the screen shows when a pause begins.
struct Snapshot {
    char text[25][80];  // the help runs on the classic 80x25 console here
    unsigned char attribute[25][80];
    int row;
    int column;
};

// The text window at each pause, rows 1-23 (row 24 is the empty row under
// the cursor). The notice line is checked on its own.
const char* const expectedPages[3][23] = {
    {
        "------------------------------------------------------------------",
        nullptr,
        "------------------------------------------------------------------",
        "",
        "Help-",
        "",
        "This program is a DOS shell.  You can enter any DOS command as you",
        "normally would with the following additional features:",
        "",
        "* You can group several parameters within a command by placing",
        "  brackets on either side of a set of parameters.  Each parameter",
        "  within the group is separated by a comma.  Zerak will run",
        "  the DOS command several times - each time using one of the",
        "  parameters in each group in a sequential fashion.  Example:",
        "",
        "    copy [*.wk1,*.bak,*.prm] a:",
        "",
        "  Will run three commands:",
        "    copy *.wk1 a:",
        "    copy *.bak a:",
        "    copy *.prm a:",
        "",
        "PRESS ENTER TO CONTINUE",
    },
    {
        "",
        "* You can type in several commands at once and have them executed",
        "  in an automated fashion.  Just type in a command with either a",
        "  comma or a semicolon at the end of the command.  Zerak will",
        "  accept the  current line and allow you to enter another one.",
        "  The semicolon tells Zerak to pause after this command during",
        "  execution and wait for any key.  On the final command, just leave",
        "  off  the comma and Zerak will run the list.  Example:",
        "",
        "    copy *.* a:,",
        "    del *.*,",
        "    cd \\,",
        "    print doc1,",
        "    print doc2,",
        "    cd \\mydir",
        "",
        "  Zerak will wait to execute the lines you have entered until",
        "  a line is  entered with no comma or semicolon at the end or a",
        "  blank line is entered.  You may type in up to 50 commands using",
        "  this method.  If you wish to abort the procedure, press the",
        "  [ESC] key at any time.",
        "",
        "PRESS ENTER TO CONTINUE",
    },
    {
        "EDITING KEYS",
        "------------",
        "",
        "Left/Right arrows move the cursor left & right",
        "   Up/Down arrows retrieve last/next commands stored in buffer",
        "             HOME jumps to beginning of the line",
        "              END jumps to the end of the line",
        "             BKSP removes the character to the left  of the cursor",
        "              DEL removes the character on the cursor",
        "              INS toggles insert mode on/off",
        "              ESC erases entire line (aborts on empty line)",
        "               F3 retrieves the last command typed",
        "",
        "SWITCHES",
        "--------",
        "",
        "/p - turns path display on/off",
        "/t - turns date/time on/off",
        "/d - turns delete checking on/off",
        "/c - turns automatic clear screen on/off",
        "/x - exits Zerak",
        "",
        "PRESS ENTER TO CONTINUE",
    },
};

const Text row25Mark = "row 25: the shell's prompt bar";

// The child's side: the idle hook runs when the viewer would wait for a key.
int snapshotPipe = -1;
int idleCalls = 0;

void snapshotAndPressKey() {
    Snapshot shot{};
    for (int row = 1; row <= screenRows; ++row) {
        Text text = screenRowText(row);
        for (int column = 1; column <= screenColumns; ++column) {
            shot.text[row - 1][column - 1] = text[column - 1];
            shot.attribute[row - 1][column - 1] =
                static_cast<unsigned char>(readScreenAttribute(row, column));
        }
    }
    shot.row = cursorRow();
    shot.column = cursorColumn();
    if (write(snapshotPipe, &shot, sizeof shot) != static_cast<ssize_t>(sizeof shot)) _exit(90);
    // A character key, then Up and F3: extended keys end a pause as one key.
    static const Text keys[] = {"x", Text("\0H", 2), Text("\0;", 2)};
    if (++idleCalls > 10) _exit(91);  // the viewer never got its keys
    queueTestKey(keys[(idleCalls - 1) % 3]);
}

struct HelpRun {
    int exitStatus = -1;
    std::vector<Snapshot> pauses;
};

// Runs the viewer in a child, since it ends the program. The cell under the
// cursor gets startAttribute; keysAhead keys are typed before it starts.
HelpRun runHelp(int startAttribute, int keysAhead) {
    HelpRun result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        snapshotPipe = fds[1];
        openMemoryConsole();
        moveCursor(25, 1);
        writeText(row25Mark);
        setColours((startAttribute & 15) + (startAttribute >= 128 ? 16 : 0),
                   (startAttribute >> 4) & 7);
        moveCursor(24, 70);
        writeText("*");
        moveCursor(24, 70);
        setColours(7, 0);
        for (int i = 0; i < keysAhead; ++i) queueTestKey("k");
        setTestIdleHook(snapshotAndPressKey);
        showHelp();
    }
    close(fds[1]);
    Snapshot shot;
    while (read(fds[0], &shot, sizeof shot) == static_cast<ssize_t>(sizeof shot))
        result.pauses.push_back(shot);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    return result;
}

std::string rowText(const Snapshot& shot, int row) {
    return std::string(shot.text[row - 1], screenColumns);
}

std::string padded(const std::string& line) {
    return line + std::string(screenColumns - line.size(), ' ');
}

// Rows 1-23 hold the page, row 24 is empty under the cursor.
void expectPage(const Snapshot& shot, int page) {
    for (int row = 1; row <= 23; ++row) {
        const char* line = expectedPages[page][row - 1];
        if (line == nullptr) {
            std::string notice = rowText(shot, row);
            EXPECT_EQ(notice.substr(0, 5), "Zerak") << "notice line";
            EXPECT_EQ(notice.find_last_not_of(' ') < 62, true) << "notice line: " << notice;
        } else {
            EXPECT_EQ(rowText(shot, row), padded(line)) << "page " << page + 1 << ", row " << row;
        }
    }
    EXPECT_EQ(rowText(shot, 24), padded(""));
    EXPECT_EQ(shot.row, 24);
    EXPECT_EQ(shot.column, 1);
}

void expectColours(const Snapshot& shot, int attribute) {
    int wrong = 0;
    for (int row = 1; row <= 24; ++row)
        for (int column = 1; column <= screenColumns; ++column)
            if (shot.attribute[row - 1][column - 1] != attribute) ++wrong;
    EXPECT_EQ(wrong, 0) << "cells of rows 1-24 not in attribute " << attribute;
}

void expectRow25Kept(const Snapshot& shot) {
    EXPECT_EQ(rowText(shot, 25), padded(cp437Bytes(row25Mark)));
    for (int column = 1; column <= screenColumns; ++column)
        EXPECT_EQ(shot.attribute[24][column - 1], 7) << "row 25, column " << column;
}

struct ColourCase {
    int underCursor;
    int written;
};

void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << "attribute " << c.underCursor << " -> " << c.written;
}

class HelpPagesTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(HelpPagesTest, ThreePagesInTheColoursUnderTheCursor) {
    const ColourCase& c = GetParam();
    HelpRun run = runHelp(c.underCursor, 0);
    EXPECT_EQ(run.exitStatus, 0);
    ASSERT_EQ(run.pauses.size(), 3u);
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE("pause " + std::to_string(page + 1));
        expectPage(run.pauses[page], page);
        expectColours(run.pauses[page], c.written);
        expectRow25Kept(run.pauses[page]);
    }
}

INSTANTIATE_TEST_SUITE_P(Colours, HelpPagesTest,
                         ::testing::Values(ColourCase{7, 7},        // the usual light grey on black
                                           ColourCase{27, 27},      // light cyan on blue
                                           ColourCase{0x9B, 27},    // the same, blinking: no blink
                                           ColourCase{0xF0, 0x70})  // black on blinking white
);

// Keys typed ahead end the pauses at once, one key for each pause.
TEST(HelpTypeAheadTest, EachKeyEndsOnePause) {
    HelpRun run = runHelp(7, 2);
    EXPECT_EQ(run.exitStatus, 0);
    ASSERT_EQ(run.pauses.size(), 1u);
    expectPage(run.pauses[0], 2);
}

// One help line at 40 columns, written from the last row of the text window
// as the viewer writes it, then a marker line: the rows the line took, right
// above the marker. A row that fills the width has moved the cursor on
// already: no blank row follows it, wrapped or not.
struct WrapCase {
    std::string line;
    std::vector<std::string> rows;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class HelpLineWrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(HelpLineWrapTest, TheLineTakesItsRowsAndNoMore) {
    const WrapCase& c = GetParam();
    openMemoryConsole(12, 40);
    moveCursor(screenRows - 1, 1);
    newLine();
    writeHelpLine(Text(c.line));
    writeHelpLine("marker");
    std::vector<std::string> shown;
    int marker = screenRows - 2;
    for (int row = marker - static_cast<int>(c.rows.size()); row < marker; ++row)
        shown.push_back(cp437Bytes(screenRowText(row)));
    std::vector<std::string> expected;
    for (const std::string& row : c.rows) expected.push_back(padded(row));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(cp437Bytes(screenRowText(marker)), padded("marker"));
    EXPECT_EQ(cp437Bytes(screenRowText(marker + 1)), padded(""));
    EXPECT_EQ(cursorRow(), marker + 1);
    EXPECT_EQ(cursorColumn(), 1);
}

const std::string dashes66(66, '-'), twoRowsOfY = "  " + std::string(38, 'y');

INSTANTIATE_TEST_SUITE_P(
    FortyColumns, HelpLineWrapTest,
    ::testing::Values(
        // Shorter than the row, and exactly the row's width unwrapped.
        WrapCase{"a short line", {"a short line"}},
        WrapCase{"/c - turns automatic clear screen on/off", {"/c - turns automatic clear screen on/off"}},
        // A first piece that fills the row: broken at a space, or one word cut.
        WrapCase{"  in an automated fashion.  Just type in a command with either a",
                 {"  in an automated fashion.  Just type in", "  a command with either a"}},
        WrapCase{dashes66, {dashes66.substr(0, 40), dashes66.substr(40)}},
        // A middle piece that fills the row, and a last one.
        WrapCase{"  lead " + std::string(38, 'y') + " tail", {"  lead", twoRowsOfY, "  tail"}},
        WrapCase{"short " + std::string(40, 'x'), {"short", std::string(40, 'x')}},
        // A word of three rows: every piece fills its row.
        WrapCase{std::string(120, '='), {std::string(40, '='), std::string(40, '='), std::string(40, '=')}},
        // The empty line is a line end alone.
        WrapCase{"", {""}}));

}  // namespace
