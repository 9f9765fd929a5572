// The console's program-wide operations: showing the model, the start state,
// running a command with the console's state kept round it, the clock texts,
// beeps, the end of the program and the error report.
#include "console/console.h"

#include <cstdio>
#include <cstdlib>

#include "console/core.h"
#include "console/errors.h"
#include "console/host_reports.h"
#include "console/keys/cp437.h"
#include "console/model/datetime.h"
#include "console/model/renderer.h"
#include "console/model/screen.h"
#include "console/session.h"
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

void renderToTerminal() {
    renderFrame();
    if (renderer.out.empty()) return;
    sendToTerminal(renderer.out);
    renderer.out.clear();
}

void takeStartState() {
    screen.attribute = 7;
    screen.wrapPending = false;
    // Started on the bottom row, the console ends the line at once.
    if (screen.row == screenRows) modelNewLine();
}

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
    if (showFolderAsCdWould(interpreter, line)) {
        hostReportsCommandEnded(0);
    } else {
        takeHandedBack(runInterpreter(interpreter, line, commandLine.empty(), interpreterSession()));
        hostReportsCommandEnded(lastCommandStatus());
    }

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

Text currentDate() { return dateText(localTimeNow()); }

Text currentTime() { return timeText(localTimeNow()); }

int millisecondsUntilTimeChanges() { return millisecondsUntilTimeTextChanges(localTimeNow()); }

void beep(int frequency, double duration) {
    if (frequency < 37 || duration < 0 || duration > 67108864.0) failWithError(errorBadArgument, "beep");
    soundTone(duration);
}

void endProgram() {
    waitForTonesToPlayOut();
    screen.cursorVisible = true;
    screen.shapeStart = screen.shapeStop = defaultShape;
    renderToTerminal();
    restoreTerminal(TerminalExit::AtCursor);
    std::fflush(stdout);
    std::exit(0);
}

void failWithError(int errorNumber, const char* place) {
    screen.attribute = 7;
    modelNewLine();
    char report[96];
    std::snprintf(report, sizeof report, "Error %d in %s", errorNumber, place);
    modelWriteText(report);
    screen.cursorVisible = true;
    screen.shapeStart = screen.shapeStop = defaultShape;
    renderToTerminal();
    // The report stays on the screen; the shell that follows starts below it.
    restoreTerminal(TerminalExit::BelowScreen);
    std::exit(errorNumber > 0 && errorNumber < 126 ? errorNumber : 1);
}
