// Multi-command entry: gathers the lines of one entry into CommandQueue, a line
// ended with "," or ";" asking for another, and logs each finished line on
// the status row (the last but one) behind the box-drawing prompts that join
// an entry into a bracket; a paste's lines are queued as continued lines, or
// the paste is refused with a notice above the prompt bar.
#include "entry/field.h"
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
// A paste's notice stands on the status row, where the last slot's log line
// would otherwise be.
bool noticeOnStatusRow = false;

// The status row scrolls up, and the status line with it.
void scrollStatusRow() {
    moveCursor(screenRows - 1, 1);
    newLine();
    statusLineScrolledUp();
}

void logLine(const Text& prompt, const Text& text) {
    noticeOnStatusRow = false;
    scrollStatusRow();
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
    if (count >= 2 && (finalStored || noticeOnStatusRow)) {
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

void showContinuationPrompt() {
    blankBottomRow();
    moveCursor(screenRows, 1);
    writeText(lastPrompt);
}

// The first line's prompt bar again, in the colours set for it.
void showFirstPrompt() {
    blankBottomRow();
    moveCursor(screenRows, 1);
    writeText(singlePrompt);
}

// The one line that says why a paste was refused, above the prompt bar.
void showNotice(const Text& notice) {
    scrollStatusRow();
    moveCursor(screenRows - 1, 1);
    writeText(leftPart(notice, screenColumns));
    noticeOnStatusRow = true;
}

// A paste read by the editor, made into the entry's lines: each line the
// paste ended is queued and logged as a continued line would be (as typed,
// nothing taken off its end), and the rest goes on in the field. Returns the
// number of lines queued, or -1 when the paste was refused whole (one beep,
// the notice, the field as it was before the paste).
int takePaste(const Text& fieldBefore, int& nextSlot, Text& fieldText, int& fieldPosition) {
    static Text lines[commandQueueSize + 1];
    const int room = commandQueueSize - (nextSlot - 1);
    Text notice;
    const int count = pastedLines(lines, room, fieldText, fieldBefore, fieldPosition, screenColumns - 10, notice);
    if (count < 0) {
        beep(700, 0.5);
        showNotice(notice);
        fieldText = fieldBefore;
        fieldPosition = pastePosition();
        return -1;
    }
    for (int k = 0; k < count; ++k) {
        CommandQueue[nextSlot] = lines[k];
        logLine(nextSlot == 1 ? firstLogPrompt : middleLogPrompt, lines[k]);
        ++nextSlot;
    }
    return count;
}

}  // namespace

int enterCommands() {
    int nextSlot = 1;
    noticeOnStatusRow = false;
    Text fieldText;
    int fieldPosition = 0;
    for (;;) {
        Text line = editLine(fieldText, commandLineField, fieldPosition);
        fieldText.clear();
        fieldPosition = 0;
        setColours(ShellSettings.foreground, ShellSettings.background);
        const std::int16_t clockWas = liveClock;
        liveClock = 0;

        if (pasteWaiting) {
            pasteWaiting = false;
            // A paste read while the terminal shrank below the smallest size
            // is made into lines for the field it will be edited in.
            waitForRoom();
            const int queued = takePaste(line, nextSlot, fieldText, fieldPosition);
            if (queued > 0) {
                showContinuationPrompt();
            } else if (nextSlot == 1) {
                // Still the first line: its prompt bar, and the clock unless a
                // notice now stands where it runs.
                setColours(0, 7);
                if (queued == 0) liveClock = clockWas;
                if (queued < 0) showFirstPrompt();
                else moveCursor(screenRows, 5);
            } else {
                if (queued < 0) showContinuationPrompt();
                else moveCursor(screenRows, 5);
            }
            continue;
        }

        if (line == escapeMarker) {
            scrollStatusRow();
            writeText(abortedMessage);
            newLine();
            return 0;
        }

        if (nextSlot > commandQueueSize) {
            // A paste filled the queue: only an empty line (Enter) closes the
            // entry; a line would need a slot that is not there.
            if (line.empty()) return closeEntry(commandQueueSize, false);
            beep(700, 0.5);
            fieldText = line;
            moveCursor(screenRows, 5);
            continue;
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
        showContinuationPrompt();
    }
}
