// The status line on the row above the prompt bar: the date and time, and the
// folder as the interpreter's bare "cd" prints it for the screen's width.
// The main loop draws it before an entry; while it still stands on that row
// (the first line of the entry is typed) a change of the screen's width draws
// it again, so that the folder is never left cut for a width it no longer has.
#include "entry/entry.h"
#include "shell/settings.h"

namespace {

const Text pathSeparator = " \xBA ";  // " ║ "

// The width the status line on the status row was drawn for; 0 once the row
// scrolled up (a logged line, a notice), when what stands there is no longer it.
int statusLineWidth = 0;

}  // namespace

void writeStatusLine() {
    statusLineWidth = screenColumns;
    if (ShellSettings.dateTime == 1) {
        writeText(currentDate());
        writeText(" ");
        writeText(currentTime());
        if (ShellSettings.pathDisplay == 1) writeText(pathSeparator);
    }
    if (ShellSettings.pathDisplay == 1) runCommand("cd");
}

void statusLineScrolledUp() { statusLineWidth = 0; }

void redrawStatusLineForWidth() {
    if (statusLineWidth == 0 || statusLineWidth == screenColumns) return;
    // The cursor is kept from the bottom, where the rows stay when the size
    // changes (a foreign interpreter's "cd" may see another change).
    const int rowsFromBottom = screenRows - cursorRow();
    const int column = cursorColumn();
    // The first line's colours are the status line's already (black on grey).
    setColours(0, 7);
    moveCursor(screenRows - 1, 1);
    writeText(spaces(screenColumns));
    moveCursor(screenRows - 1, 1);
    writeStatusLine();
    moveCursor(screenRows - rowsFromBottom, column <= screenColumns ? column : screenColumns);
}
