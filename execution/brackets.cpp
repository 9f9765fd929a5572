// Running one command line: it is recorded in the history, then its first
// bracket group is expanded into one command per parameter, and each command
// is echoed on the status row (the last but one) and run through the command
// interpreter in turn.
#include "entry/entry.h"
#include "execution/execution.h"

namespace {

// The echo stands alone on the status row with a blank row above it, and the
// command's output starts on the fresh status row below it.
void echoAndRun(const Text& command) {
    moveCursor(screenRows - 1, 1);
    newLine();
    moveCursor(screenRows - 1, 1);
    writeText(command);
    newLine();
    runCommand(command);
}

}  // namespace

void expandBrackets(Text line) {
    int opening = findText(1, line, "[");
    if (opening == 0) {
        echoAndRun(line);
        return;
    }
    // The closing bracket is searched from the start of the line, so a "]"
    // before the "[" makes the line run nothing rather than skipping ahead.
    int closing = findText(1, line, "]");
    Text prefix = leftPart(line, opening - 1);
    Text suffix;
    if (closing > opening && closing < textLength(line)) {
        suffix = midPart(line, closing + 1);
    }

    int scan = opening;
    while (true) {
        int p = findAnyOf(scan, line, "[,");
        if (p == 0 || p >= closing) break;
        // A "[" inside the group is not looked for here, so it stays part of
        // a parameter; the "]" at the closing position always ends the search.
        int q = findAnyOf(p + 1, line, ",]");
        Text parameter = midPart(line, p + 1, q - p - 1);
        echoAndRun(prefix + parameter + suffix);
        scan = q;
    }
}

void runCommandLine(const Text& line) {
    // Recorded before anything runs, even when no command comes of it, so
    // that a mistyped group can be recalled and mended.
    addToHistory(line);
    moveCursor(screenRows - 1, 1);
    newLine();
    expandBrackets(line);
}
