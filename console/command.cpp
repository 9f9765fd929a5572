// Running a command from the program: the line cut to its length, the
// interpreter COMSPEC names, the console's cursor, colours and shape kept
// round the run (the command starts from the cursor in the start shape), and
// what the line handed back taken on.
#include "console/console.h"

#include <cstdlib>

#include "console/errors.h"
#include "console/host/host_reports.h"
#include "console/internal.h"
#include "console/keys/cp437.h"
#include "console/model/screen.h"
#include "console/session/session.h"
#include "console/speaker.h"
#include "console/system/system.h"

namespace {


struct SavedConsole {
    int row, column;
    bool wrapPending;
    std::uint8_t attribute;
    bool cursorVisible;
    int shapeStart, shapeStop;
};

}  // namespace

void runCommand(const Text& commandLine) {
    waitForTonesToPlayOut();
    const char* comspec = getenv("COMSPEC");
    if (!comspec) failWithError(errorBadArgument, "runCommand");
    while (*comspec == ' ' || *comspec == '\t') ++comspec;
    std::string interpreter = comspec;
    // The whole line: one cut short would run other than it was typed or
    // pasted (the DOS interpreter's 127 characters are no limit here).
    const Text& line = commandLine;

    SavedConsole saved = {screen.row, screen.column, screen.wrapPending, screen.attribute,
                          screen.cursorVisible, screen.shapeStart, screen.shapeStop};
    // The command sees the cursor where the console has it, in the start shape.
    screen.row = cursorRow();
    screen.column = cursorColumn();
    screen.wrapPending = false;
    screen.cursorVisible = true;
    screen.shapeStart = screen.shapeStop = defaultShape;
    // Drawn once the command is on its way (runInterpreter), not before it.

    int rowsBefore = screenRows;
    hostReportsCommandStarts(textToUtf8(line));
    screen.watchedRow = screen.row;
    screen.watchedRowMoved = false;
    if (showFolderAsCdWould(interpreter, line)) {
        hostReportsCommandEnded(0);
    } else {
        takeHandedBack(runInterpreter(interpreter, line, commandLine.empty(), interpreterSession()));
        hostReportsCommandEnded(lastCommandStatus());
    }

    // Output that scrolled the row the command started on filled the cell
    // the cursor goes back to with its own text: the colours the command
    // leaves are then those where it left its cursor.
    if (screen.watchedRowMoved) noteCommandEnd(cursorRow(), cursorColumn());
    screen.watchedRow = 0;
    // A resize meanwhile moved every row by as much as the height changed.
    screen.row = saved.row + screenRows - rowsBefore;
    if (screen.row < 1) screen.row = 1;
    screen.column = saved.column <= screenColumns ? saved.column : screenColumns;
    screen.wrapPending = saved.wrapPending;
    screen.attribute = saved.attribute;
    screen.cursorVisible = saved.cursorVisible;
    screen.shapeStart = saved.shapeStart;
    screen.shapeStop = saved.shapeStop;
    // Shown with whatever the program draws next, when it next reads keys.
}
