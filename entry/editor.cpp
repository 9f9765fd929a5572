// The line editor: one line typed and corrected in place, with overwrite and
// insert modes and recall from CommandHistory; a pasted line goes in as typed,
// or is refused whole. Owns insertMode. It writes only on its field's row,
// from the field column to the last column, and never ends a line; when the
// screen changes size, the field keeps its text and is shown anew on its row,
// which stays as far from the bottom as it was.
#include <cstdlib>

#include "entry/entry.h"

std::int16_t insertMode = 0;

namespace {

constexpr int keyBackspace = 8;
constexpr int keyEnter = 13;
constexpr int keyEsc = 27;
constexpr int keyF3 = 316;
constexpr int keyHome = 326;
constexpr int keyUp = 327;
constexpr int keyLeft = 330;
constexpr int keyRight = 332;
constexpr int keyEnd = 334;
constexpr int keyDown = 335;
constexpr int keyIns = 337;
constexpr int keyDel = 338;
// A character the screen cannot hold (the console's refused key): it cannot
// go into the line, and a line with characters silently left out must never
// run, so the editor refuses it like a key typed beyond the field.
constexpr int keyUnholdable = 255 + 255;

void refuseKey() { beep(700, 0.5); }

// A text or cursor that would pass the last column slides the visible part left so
// that the cursor stays on screen in the last column; otherwise (every line
// that fits) the text is shown from the field column, as typed.
int hiddenCharacters(int column, int cursorPosition) {
    int cursorColumnWanted = column + cursorPosition - 1;
    return cursorColumnWanted > screenColumns ? cursorColumnWanted - screenColumns : 0;
}

int screenColumnOf(int column, int cursorPosition) {
    return column + cursorPosition - 1 - hiddenCharacters(column, cursorPosition);
}

Text removeCharacterAt(const Text& text, int position) {
    return leftPart(text, position - 1) + midPart(text, position + 1);
}

// A pasted line that does not fit the field is refused whole: its characters
// would otherwise be cut off or typed over the last cell, and the line run
// other than it was pasted. The field goes back to what it held before the
// line came, one beep says so, and the rest of the paste is dropped, so that
// nothing after a refused line runs either.
Text textBeforePaste;
int positionBeforePaste = 1;
bool pastedLineBegun = false;
bool pastedIntoLastCell = false;

void notePastedKey(bool pasted, const Text& text, int position) {
    if (!pasted) {
        pastedLineBegun = false;
        return;
    }
    if (pastedLineBegun) return;
    pastedLineBegun = true;
    pastedIntoLastCell = false;
    textBeforePaste = text;
    positionBeforePaste = position;
}

// A pasted character overflows when it would make the text longer than the
// field, or land again in its last cell.
bool pastedCharacterOverflows(const Text& text, int position, int maxLength) {
    if (pastedIntoLastCell || textLength(text) > maxLength) return true;
    bool lengthens = insertMode == 1 || position > textLength(text);
    return textLength(text) >= maxLength && lengthens;
}

}  // namespace

void redrawLine(int row, int column, int width, int cursorPosition, const Text& text) {
    const int cellsOnScreen = screenColumns - column + 1;
    const int hidden = hiddenCharacters(column, cursorPosition);
    int cellsToClear = width < cellsOnScreen ? width : cellsOnScreen;
    if (hidden > 0) cellsToClear = cellsOnScreen;
    // Text and blanks go out as one write: the cells end up as after a clear
    // and a rewrite, and nothing that stays the same is sent to the terminal.
    Text shown = midPart(text, hidden + 1, cellsOnScreen);
    if (textLength(shown) < cellsToClear) shown += spaces(cellsToClear - textLength(shown));
    moveCursor(row, column);
    writeText(shown);
    moveCursor(row, column + cursorPosition - 1 - hidden);
    setCursorVisible(true);
}

Text editLine(const Text& initialText, int fieldLength, int startPosition) {
    const int fieldRowsFromBottom = screenRows - cursorRow();
    const int fieldColumn = cursorColumn();
    int fieldRow = cursorRow();
    int maxLength = fieldLength == commandLineField ? screenColumns - 10 : fieldLength;
    Text text = initialText;
    int position = startPosition == 0 ? textLength(text) + 1 : startPosition;
    if (position > maxLength) position = maxLength;
    // Cells this call has written beyond the field are blanked again when the
    // text shrinks, so no stale tail of a long recalled line is left behind.
    int widthDrawn = maxLength;
    bool redraw = true;
    for (;;) {
        fieldRow = screenRows - fieldRowsFromBottom;
        if (fieldLength == commandLineField) maxLength = screenColumns - 10;
        if (redraw) {
            if (textLength(text) > widthDrawn) widthDrawn = textLength(text);
            redrawLine(fieldRow, fieldColumn, widthDrawn, position, text);
        }
        redraw = true;
        KeyCode key = readKeyWithClock();
        const bool pasted = lastKeyWasPasted();
        notePastedKey(pasted, text, position);
        if (pasted && key >= 32 && key <= 255 && pastedCharacterOverflows(text, position, maxLength)) {
            text = textBeforePaste;
            position = positionBeforePaste;
            pastedLineBegun = false;
            refuseKey();
            dropRestOfPaste();
            continue;
        }
        if (key == keyUnholdable) {
            refuseKey();
            redraw = false;
            continue;
        }
        if (key >= 32 && key <= 255) {
            if (pasted && position == maxLength) pastedIntoLastCell = true;
            if (textLength(text) > maxLength) {
                refuseKey();  // and the field stays as it is, not even redrawn
                redraw = false;
                continue;
            }
            Text typed = charFromCode(key);
            if (position <= textLength(text)) {
                if (insertMode == 1) text = leftPart(text, position - 1) + typed + midPart(text, position);
                else text = leftPart(text, position - 1) + typed + midPart(text, position + 1);
            } else {
                text += typed;
            }
            if (position < maxLength) ++position;
            continue;
        }
        switch (key) {
            case keyEnter:
                pastedLineBegun = false;
                return text;
            case keyEsc:
                if (text.empty()) return escapeMarker;
                text.clear();
                position = 1;
                break;
            case keyLeft:
                if (position > 1) --position;
                break;
            case keyRight:
                if (position < textLength(text) + 1 && position < maxLength) ++position;
                break;
            case keyHome:
                position = 1;
                break;
            case keyEnd:
                position = textLength(text) + 1;
                break;
            case keyUp:
                text = recallPrevious();
                position = textLength(text) + 1;
                break;
            case keyDown:
                text = recallNext();
                position = textLength(text) + 1;
                break;
            case keyF3:
                historyPosition = historyCount;
                text = historyCount > 0 ? CommandHistory[historyCount] : Text();
                position = textLength(text) + 1;
                break;
            case keyIns:
                insertMode = static_cast<std::int16_t>(std::abs(insertMode - 1));
                setCursorForMode(fieldRow, screenColumnOf(fieldColumn, position), insertMode);
                break;
            case keyBackspace:
                if (position > 1) {
                    if (position - 1 <= textLength(text)) text = removeCharacterAt(text, position - 1);
                    --position;
                    break;
                }
                [[fallthrough]];  // at the first position Backspace deletes forwards
            case keyDel:
                if (position <= textLength(text)) text = removeCharacterAt(text, position);
                else refuseKey();
                break;
            default:
                break;  // every other key is ignored, but the field is still redrawn
        }
    }
}
