// The line editor: one line typed and corrected in place, with overwrite and
// insert modes and recall from CommandHistory; a paste at the command field is
// read whole and left to the entry (paste.cpp), one in another field goes in
// as typed or is refused whole. Owns insertMode. It writes only on its field's row,
// from the field column to the last column, and never ends a line; when the
// screen changes size, the field keeps its text and is shown anew on its row,
// which stays as far from the bottom as it was. The command field also takes
// the keys of field.h's files; the DEL question's field only the basic ones.
#include <cstdlib>

#include "entry/field.h"

std::int16_t insertMode = 0;

namespace {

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

// ---- Pasted lines ----------------------------------------------------------------

// A pasted line that does not fit the field is refused whole: its characters
// would otherwise be cut off or typed over the last cell, and the line run
// other than it was pasted. The field goes back to what it held before the
// line came, one beep says so, and the rest of the paste is dropped, so that
// nothing after a refused line runs either.
Text textBeforePaste;
int positionBeforePaste = 1;
bool pastedLineBegun = false;
bool pastedIntoLastCell = false;

void notePastedKey(bool pasted, const EditedField& field) {
    if (!pasted) {
        pastedLineBegun = false;
        return;
    }
    if (pastedLineBegun) return;
    pastedLineBegun = true;
    pastedIntoLastCell = false;
    textBeforePaste = field.text;
    positionBeforePaste = field.position;
}

// A pasted character overflows when it would make the text longer than the
// field, or land again in its last cell.
bool pastedCharacterOverflows(const EditedField& field) {
    const int length = textLength(field.text);
    if (pastedIntoLastCell || length > field.maxLength) return true;
    bool lengthens = insertMode == 1 || field.position > length;
    return length >= field.maxLength && lengthens;
}

void refusePastedLine(EditedField& field) {
    field.text = textBeforePaste;
    field.position = positionBeforePaste;
    pastedLineBegun = false;
    refuseKey();
    dropRestOfPaste();
}

// ---- The keys of the field ------------------------------------------------------------

// A printable key; false when it was refused and the field is not even redrawn.
bool typeCharacter(EditedField& field, KeyCode key, bool pasted) {
    if (pasted && field.position == field.maxLength) pastedIntoLastCell = true;
    if (textLength(field.text) > field.maxLength) {
        refuseKey();
        return false;
    }
    Text typed = charFromCode(key);
    const int position = field.position;
    if (position <= textLength(field.text)) {
        if (insertMode == 1) field.text = leftPart(field.text, position - 1) + typed + midPart(field.text, position);
        else field.text = leftPart(field.text, position - 1) + typed + midPart(field.text, position + 1);
    } else {
        field.text += typed;
    }
    if (position < field.maxLength) ++field.position;
    return true;
}

// The keys every field knows; every other key is ignored, but the field is
// still redrawn.
void applyFieldKey(EditedField& field, KeyCode key) {
    switch (key) {
        case keyLeft:
            if (field.position > 1) --field.position;
            break;
        case keyRight:
            if (field.position < textLength(field.text) + 1 && field.position < field.maxLength) ++field.position;
            break;
        case keyHome:
            field.position = 1;
            break;
        case keyEnd:
            field.position = textLength(field.text) + 1;
            break;
        case keyUp:
            replaceFieldText(field, recallPrevious());
            break;
        case keyDown:
            replaceFieldText(field, recallNext());
            break;
        case keyF3:
            historyPosition = historyCount;
            replaceFieldText(field, historyCount > 0 ? CommandHistory[historyCount] : Text());
            break;
        case keyIns:
            insertMode = static_cast<std::int16_t>(std::abs(insertMode - 1));
            setCursorForMode(field.row, screenColumnOf(field.column, field.position), insertMode);
            break;
        case keyBackspace:
            if (field.position > 1) {
                if (field.position - 1 <= textLength(field.text))
                    field.text = removeCharacterAt(field.text, field.position - 1);
                --field.position;
                break;
            }
            [[fallthrough]];  // at the first position Backspace deletes forwards
        case keyDel:
            if (field.position <= textLength(field.text)) field.text = removeCharacterAt(field.text, field.position);
            else refuseKey();
            break;
        default:
            break;
    }
}

// The command field's own keys, beyond the ones every field knows; false for
// a key that is none of them.
bool applyCommandLineKey(EditedField& field, KeyCode key, KeyCode previousKey) {
    if (applyCompletionKey(field, key)) return true;
    if (isUndoKey(key)) {
        undoLastChange(field);
        return true;
    }
    if (key == keyF7) {
        pickFromHistoryList(field);
        return true;
    }
    return applyLineKey(field, key) || applyHistorySearchKey(field, key, previousKey);
}

KeyCode keyReplayed = 0;

KeyCode nextKey() {
    if (keyReplayed == 0) return readKeyWithClock();
    const KeyCode key = keyReplayed;
    keyReplayed = 0;
    return key;
}

EditedField openField(const Text& initialText, int fieldLength, int startPosition) {
    EditedField field;
    field.row = cursorRow();
    field.column = cursorColumn();
    field.commandLine = fieldLength == commandLineField;
    field.maxLength = field.commandLine ? screenColumns - 10 : fieldLength;
    field.text = initialText;
    field.position = startPosition == 0 ? textLength(initialText) + 1 : startPosition;
    if (field.position > field.maxLength) field.position = field.maxLength;
    field.widthDrawn = field.maxLength;
    return field;
}

}  // namespace

void refuseKey() { beep(700, 0.5); }

void replayKey(KeyCode key) { keyReplayed = key; }

void replaceFieldText(EditedField& field, const Text& text) {
    field.text = text;
    field.position = textLength(text) + 1;
}

void redrawField(EditedField& field) {
    if (textLength(field.text) > field.widthDrawn) field.widthDrawn = textLength(field.text);
    redrawLine(field.row, field.column, field.widthDrawn, field.position, field.text);
}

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
    // The field opens at the width it is edited at, not at the smallest
    // console's while the terminal has no room for it.
    waitForRoom();
    const int fieldRowsFromBottom = screenRows - cursorRow();
    EditedField field = openField(initialText, fieldLength, startPosition);
    if (field.commandLine) startUndo(field);
    KeyCode previousKey = 0;
    bool redraw = true;
    for (;;) {
        field.row = screenRows - fieldRowsFromBottom;
        if (field.commandLine) field.maxLength = screenColumns - 10;
        if (redraw) redrawField(field);
        redraw = true;
        const KeyCode key = nextKey();
        // The size may have changed while the key was awaited (keys typed on
        // a terminal too small are held until it has room): the key acts on
        // the field as it is now.
        field.row = screenRows - fieldRowsFromBottom;
        if (field.commandLine) field.maxLength = screenColumns - 10;
        const bool pasted = lastKeyWasPasted();
        const Text textBefore = field.text;
        const int positionBefore = field.position;
        // Any key but Tab and Shift-Tab keeps what completion put in.
        if (field.commandLine && key != keyTab && key != keyShiftTab) endCompletion();
        if (pasted && field.commandLine) {
            // Read whole and left to the entry, which shows it before it runs.
            readWholePaste(key, field.position);
            return field.text;
        }
        notePastedKey(pasted, field);
        if (pasted && isCharacterKey(key) && pastedCharacterOverflows(field)) {
            refusePastedLine(field);
        } else if (key == keyUnholdable) {
            // A character the screen cannot hold cannot go into the line, and a
            // line with characters silently left out must never run, so it is
            // refused like a key typed beyond the field.
            refuseKey();
            redraw = false;
        } else if (isCharacterKey(key)) {
            redraw = typeCharacter(field, key, pasted);
        } else if (key == keyEnter) {
            pastedLineBegun = false;
            return field.text;
        } else if (key == keyEsc) {
            if (field.text.empty()) return escapeMarker;
            field.text.clear();
            field.position = 1;
        } else if (!field.commandLine || pasted || !applyCommandLineKey(field, key, previousKey)) {
            // A pasted Tab is text, not a key that completes.
            applyFieldKey(field, key);
        }
        if (field.commandLine && !isUndoKey(key))
            noteChange(textBefore, positionBefore, field, isCharacterKey(key));
        previousKey = key;
    }
}
