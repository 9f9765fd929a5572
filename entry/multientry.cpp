// Multi-command entry: gathers the lines of one entry into CommandQueue, a line
// ended with "," or ";" asking for another, and logs each finished line on
// the status row (the last but one) behind the box-drawing prompts that join
// an entry into a bracket.
#include "entry/entry.h"
#include "shell/settings.h"

Text CommandQueue[commandQueueSize + 1];

namespace {

// CP437 prompts, four characters each.
const Text firstLogPrompt = "\xDA\xC4> ";   // "┌─> "
const Text middleLogPrompt = "\xC3\xC4> ";  // "├─> "
const Text lastPrompt = "\xD4\xCD> ";       // "╘═> ", also the continuation prompt
const Text singlePrompt = "\xCD\xCD> ";     // "══> "

const Text abortedMessage = "        * ABORTED *";

// One log line on a freshly scrolled status row. Prompt and text go out as two
// writes, so a text too long for the rest of the row starts on a row of its own.
void logLine(const Text& prompt, const Text& text) {
    moveCursor(screenRows - 1, 1);
    newLine();
    moveCursor(screenRows - 1, 1);
    writeText(prompt);
    markEntryLogged(screenRows - 1);  // the terminal's marks: the entry starts on this row
    writeText(text);
}

void blankBottomRow() {
    moveCursor(screenRows, 1);
    writeText(spaces(screenColumns));
}

// The close of the entry. finalStored says whether the last line read was
// queued (a non-empty final line); an empty line only closes the log.
int closeEntry(int count, bool finalStored) {
    if (count >= 2 && finalStored) {
        logLine(lastPrompt, CommandQueue[count]);
    } else if (count >= 2) {
        // Over the last slot's own log line: only its "├─> " changes.
        moveCursor(screenRows - 1, 1);
        writeText(lastPrompt);
        writeText(CommandQueue[count]);
    } else if (count == 1) {
        logLine(singlePrompt, CommandQueue[1]);
    }
    if (finalStored) {
        blankBottomRow();
        newLine();
    }
    return count;
}

}  // namespace

int enterCommands() {
    int nextSlot = 1;
    for (;;) {
        Text line = editLine("", commandLineField, 0);
        setColours(ShellSettings.foreground, ShellSettings.background);
        liveClock = 0;

        if (line == escapeMarker) {
            moveCursor(screenRows - 1, 1);
            newLine();
            writeText(abortedMessage);
            newLine();
            return 0;
        }

        const Text ending = rightPart(line, 1);
        if (ending != "," && ending != ";") {
            if (line.empty()) return closeEntry(nextSlot - 1, false);
            CommandQueue[nextSlot] = line;
            return closeEntry(nextSlot, true);
        }

        Text stored = leftPart(line, textLength(line) - 1);
        if (ending == ";") stored += pauseMarker;
        CommandQueue[nextSlot] = stored;

        if (nextSlot == commandQueueSize) {
            // No room for another line: this one closes the entry as a final
            // line would, and a beep says why no further prompt came.
            int count = closeEntry(nextSlot, true);
            beep(700, 0.5);
            return count;
        }

        logLine(nextSlot == 1 ? firstLogPrompt : middleLogPrompt, stored);
        ++nextSlot;
        blankBottomRow();
        moveCursor(screenRows, 1);
        writeText(lastPrompt);
    }
}
