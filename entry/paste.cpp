// A paste at the command field: read whole before anything of it is used,
// then made into the lines of the entry (each pasted line but the last queued
// as a continued line, the last left in the field), or refused whole with a
// notice above the prompt bar. Nothing pasted runs before the user has seen
// it and pressed Enter.
#include <string>

#include "entry/field.h"

bool pasteWaiting = false;

namespace {

Text pastedText;  // the paste's characters, its line ends as code 13
bool pasteHeldControl = false;
bool pasteHeldRefusedBytes = false;
bool pasteHeldStrayEnd = false;
int positionAtPaste = 1;

constexpr TextCode lineEnd = 13;
// A pasted line longer than this is refused: the system would not start a
// command with an argument that long (Linux takes 128 KiB at most).
constexpr int longestPastedLine = 16384;

// One key of the paste into the paste's text: its characters, Tabs and line
// ends; anything else marks the paste as one to refuse.
void addPastedKey(KeyCode key) {
    if (isCharacterKey(key) || key == 9 || key == lineEnd) pastedText += charFromCode(key);
    else if (key == keyUnholdable) pasteHeldRefusedBytes = true;
    else if (key == keyPastedStrayEnd) pasteHeldStrayEnd = true;
    else pasteHeldControl = true;  // the control characters' key, or any other key
}

Text noticeFor(int linesWanted, bool tooLong) {
    if (tooLong) return "Paste refused: a line of more than " + Text(std::to_string(longestPastedLine)) + " characters.";
    if (pasteHeldStrayEnd) return "Paste refused: it holds a paste's end marker (Esc [201~).";
    if (pasteHeldControl) return "Paste refused: it holds control characters (Esc, BEL, a key).";
    if (pasteHeldRefusedBytes) return "Paste refused: it holds bytes that are no text, or is too big.";
    return "Paste refused: " + Text(std::to_string(linesWanted)) + " lines, more than an entry's " +
           Text(std::to_string(commandQueueSize)) + ".";
}

}  // namespace

void readWholePaste(KeyCode firstKey, int fieldPosition) {
    pastedText.clear();
    pasteHeldControl = false;
    pasteHeldRefusedBytes = false;
    pasteHeldStrayEnd = false;
    positionAtPaste = fieldPosition;
    addPastedKey(firstKey);
    for (;;) {
        if (keyWaiting()) {
            if (!nextKeyIsPasted()) break;  // a typed key: the paste is over
            addPastedKey(keyCodeOf(pollKey()));
        } else if (pasteStillComing()) {
            waitForKey(100);
        } else {
            break;
        }
    }
    pasteWaiting = true;
}

int pastedLines(Text lines[], int room, Text& finalLine, const Text& fieldText, int& finalPosition, int fieldWidth,
                Text& notice) {
    // The first pasted line goes into the field at the cursor, as typed.
    int firstEnd = findText(1, pastedText, Text(1, lineEnd));
    Text first = firstEnd == 0 ? pastedText : leftPart(pastedText, firstEnd - 1);
    const int at = positionAtPaste;
    Text rest = insertMode == 1 ? midPart(fieldText, at) : midPart(fieldText, at + textLength(first));
    Text joined = leftPart(fieldText, at - 1) + first + rest;
    int count = 0;
    finalPosition = 0;
    if (firstEnd == 0) {
        finalLine = joined;
        finalPosition = at + textLength(first);
    } else {
        // Every line that ended is queued; what follows the last line end
        // stays in the field (empty when the paste ended with a line end).
        int start = 1;
        int end = firstEnd;
        Text line = joined;
        for (;;) {
            if (count < room) lines[count] = line;
            ++count;
            start = end + 1;
            end = findText(start, pastedText, Text(1, lineEnd));
            if (end == 0) break;
            line = midPart(pastedText, start, end - start);
        }
        finalLine = midPart(pastedText, start);
    }
    // Only the line left in the field is bound by its width: one that does
    // not fit is queued as well.
    if (textLength(finalLine) > fieldWidth || finalPosition > fieldWidth + 1) {
        if (count < room) lines[count] = finalLine;
        ++count;
        finalLine.clear();
        finalPosition = 0;
    }
    const int linesWanted = count + (finalLine.empty() ? 0 : 1);
    bool tooLong = false;
    for (int k = 0; k < count && k < room; ++k) tooLong = tooLong || textLength(lines[k]) > longestPastedLine;
    if (pasteHeldControl || pasteHeldRefusedBytes || pasteHeldStrayEnd || tooLong || linesWanted > room) {
        notice = noticeFor(linesWanted, tooLong);
        return -1;
    }
    return count;
}

int pastePosition() { return positionAtPaste; }
