// History search in the command field, over the kept history: F8 recalls the
// newest line that starts with the text before the cursor (again: older
// ones), PgUp and PgDn the oldest and the newest line, and Ctrl-R searches
// for a line holding what is typed, shown at the right end of the field's row.
#include "entry/field.h"

namespace {

// ---- F8, PgUp, PgDn ---------------------------------------------------------------

Text recallPrefix;
int recallIndex = 0;  // the kept line F8 last gave

bool startsWith(const Text& line, const Text& prefix) { return leftPart(line, textLength(prefix)) == prefix; }

void recallStartingWith(EditedField& field, bool goingOn) {
    if (!goingOn) {
        recallPrefix = leftPart(field.text, field.position - 1);
        recallIndex = keptLineCount() + 1;
    }
    for (int index = recallIndex - 1; index >= 1; --index) {
        const Text& line = keptLine(index);
        if (startsWith(line, recallPrefix) && line != field.text) {
            recallIndex = index;
            field.text = line;  // the cursor stays where it was
            return;
        }
    }
    refuseKey();
}

void recallKept(EditedField& field, int index) {
    if (keptLineCount() == 0) {
        refuseKey();
        return;
    }
    replaceFieldText(field, keptLine(index));
}

// ---- Ctrl-R -------------------------------------------------------------------------

// The newest line at or before index that holds the search text, or 0.
int lineHolding(const Text& search, int index) {
    for (; index >= 1; --index)
        if (findText(1, keptLine(index), search) > 0) return index;
    return 0;
}

// The search on the field's row: the line found (or the field's text) from
// the field column, and "search: " with what is typed at the row's right end.
void showSearch(EditedField& field, const Text& line, const Text& search) {
    Text typed = search;
    const int room = screenColumns / 2 - 9;
    if (textLength(typed) > room) typed = rightPart(typed, room);
    const Text label = " search: " + typed + " ";
    const int labelColumn = screenColumns - textLength(label) + 1;
    int lineCells = labelColumn - field.column;
    if (lineCells < 0) lineCells = 0;
    Text shown = leftPart(line, lineCells);
    shown += spaces(lineCells - textLength(shown));
    moveCursor(field.row, field.column);
    writeText(shown + label);
    moveCursor(field.row, labelColumn + textLength(label) - 1);
    setCursorVisible(true);
    field.widthDrawn = screenColumns - field.column + 1;  // the label goes at the next redraw
}

// Reads the search's keys; returns a key that ended the search and is to act
// in the field (0 for none).
KeyCode searchIncrementally(EditedField& field) {
    const int fieldRowsFromBottom = screenRows - field.row;
    Text search;
    int found = 0;
    for (;;) {
        field.row = screenRows - fieldRowsFromBottom;
        showSearch(field, found > 0 ? keptLine(found) : field.text, search);
        const KeyCode key = readKeyWithClock();
        if (key == keyScreenResized) continue;
        if (key == keyEsc) return 0;  // the field as it was
        if (key == ctrlLetterKey('R')) {
            int older = found > 1 ? lineHolding(search, found - 1) : 0;
            if (older > 0 && !search.empty()) found = older;
            else refuseKey();
        } else if (key == keyBackspace) {
            if (search.empty()) {
                refuseKey();
                continue;
            }
            search = leftPart(search, textLength(search) - 1);
            found = search.empty() ? 0 : lineHolding(search, keptLineCount());
        } else if (isCharacterKey(key)) {
            const Text longer = search + charFromCode(key);
            int match = lineHolding(longer, found > 0 ? found : keptLineCount());
            if (match > 0) {
                search = longer;
                found = match;
            } else {
                refuseKey();
            }
        } else {
            // Enter or any editing key takes the line found; Enter runs nothing.
            if (found > 0) replaceFieldText(field, keptLine(found));
            return key == keyEnter ? 0 : key;
        }
    }
}

}  // namespace

bool applyHistorySearchKey(EditedField& field, KeyCode key, KeyCode previousKey) {
    if (key == keyF8) {
        recallStartingWith(field, previousKey == keyF8);
    } else if (key == keyPgUp) {
        recallKept(field, 1);
    } else if (key == keyPgDn) {
        recallKept(field, keptLineCount());
    } else if (key == ctrlLetterKey('R')) {
        const KeyCode next = searchIncrementally(field);
        if (next != 0) replayKey(next);
    } else {
        return false;
    }
    return true;
}
