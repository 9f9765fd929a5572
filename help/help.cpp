// zhelp's pages: the fixed help text of the shell, written line by line from
// the last row of the text window so that each page scrolls the one before it
// out; a line wider than the screen wraps between words. The bottom row is
// never touched: it keeps what the shell left there.
#include "help/help.h"

#include <cstdint>

#include "console/console.h"

namespace {

// The colours found under the cursor at start-up; the whole help is written in them.
std::int16_t foreground;
std::int16_t background;

// The pages in order. An empty line is a line end alone; nullptr is the pause
// that ends a page.
const char* const helpLines[] = {
    // Page 1
    "------------------------------------------------------------------",
    "Zerak - the DOS command line with groups, queues and recall   ",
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
    nullptr,
    // Page 2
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
    nullptr,
    // Page 3
    "",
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
    nullptr,
};

}  // namespace

// A row written to its last column has already moved the cursor to the start
// of the next row, so no line end follows it: that would leave a blank row.
void writeHelpLine(const Text& line) {
    Text rest = line;
    int indentation = 0;
    while (indentation < textLength(line) && midPart(line, indentation + 1, 1) == " ") ++indentation;
    if (indentation > screenColumns / 2) indentation = 0;
    while (textLength(rest) > screenColumns) {
        int cut = screenColumns + 1;
        while (cut > 1 && midPart(rest, cut, 1) != " ") --cut;
        if (cut <= indentation + 1) cut = screenColumns + 1;  // one word too long for a row: cut it
        Text piece = leftPart(rest, cut - 1);
        writeText(piece);
        if (textLength(piece) < screenColumns) newLine();
        Text after = midPart(rest, cut);
        while (leftPart(after, 1) == " ") after = midPart(after, 2);
        rest = spaces(indentation) + after;
    }
    writeText(rest);
    if (textLength(rest) < screenColumns) newLine();
}

namespace {

// Any key ends the pause, an extended one included; it is taken and dropped.
// Between polls the console sleeps until a key arrives instead of spinning.
void waitForAnyKey() {
    while (textLength(pollKey()) == 0) waitForKey(-1);
}

}  // namespace

void showHelp() {
    hideKeyLine();
    int attribute = readScreenAttribute(cursorRow(), cursorColumn());
    background = static_cast<std::int16_t>(attribute / 16);
    foreground = static_cast<std::int16_t>(attribute - 16 * background);
    setColours(foreground, background);
    moveCursor(screenRows - 1, 1);
    newLine();
    for (const char* line : helpLines) {
        if (line == nullptr) {
            waitForAnyKey();
        } else {
            writeHelpLine(line);
        }
    }
    endProgram();
}
