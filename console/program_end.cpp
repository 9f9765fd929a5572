// The program's end: the tones played out, the cursor as the terminal's own,
// the last frame, the terminal given back; and the error report, which stays
// on the screen above the shell that follows.
#include "console/console.h"

#include <cstdio>
#include <cstdlib>

#include "console/internal.h"
#include "console/model/screen.h"
#include "console/speaker.h"
#include "console/system/system.h"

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
