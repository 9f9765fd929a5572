// What the parts of the line editor share: the field being edited, and the
// jobs of the keys beyond the basic ones, each in a file of its own (moves and
// deletions by word and to the ends, undo, history search, the history list,
// completion).
// Only entry/ includes it.
#pragma once

#include "entry/entry.h"

// The field of one editLine call: its text and cursor position (from 1), its
// place and width on the screen.
struct EditedField {
    Text text;
    int position = 1;
    int maxLength = 0;
    int row = 0;     // follows the screen's height, as far from the bottom as it started
    int column = 0;
    bool commandLine = false;  // the command field, where the keys below work
    // Cells this call has written beyond the field, blanked again when the
    // text shrinks, so no stale tail of a long recalled line is left behind.
    int widthDrawn = 0;
};

// The codes 32-255 of CP437, and any character beyond it (its code in the
// line, shown by its one-cell stand-in).
inline bool isCharacterKey(KeyCode key) {
    return (key >= 32 && key <= 255) || key >= static_cast<KeyCode>(firstCodeBeyondCp437);
}

void refuseKey();
// A key as pollKey gives it (one character, or character 0 and a scan code)
// as its KeyCode.
KeyCode keyCodeOf(const Text& key);

// A paste at the command field (paste.cpp): read whole once its first key
// came, with the cursor where it was; editLine then returns the field as it
// was, with pasteWaiting set, and enterCommands makes lines of the paste.
void readWholePaste(KeyCode firstKey, int fieldPosition);
// The paste's lines to queue into lines (at most room of them, the count
// returned), and the line to go on with in the field (finalLine, its cursor
// finalPosition, 0 for its end). -1 when the paste is refused whole (control
// characters, bytes that are no text, more lines than room): notice says why.
int pastedLines(Text lines[], int room, Text& finalLine, const Text& fieldText, int& finalPosition, int fieldWidth,
                Text& notice);
// Where the cursor stood when the paste came.
int pastePosition();
void redrawField(EditedField& field);
// The text replaced and the cursor after its end, as a recall leaves them.
void replaceFieldText(EditedField& field, const Text& text);
// A key that ended a mode of its own (the history search) and is to act in
// the field as if typed next.
void replayKey(KeyCode key);

// Moves and deletions (line_keys.cpp): Ctrl-A, Ctrl-E, Ctrl-Left, Ctrl-Right,
// Alt-B, Alt-F, Ctrl-W, Alt-Backspace, Ctrl-U, Ctrl-K, Alt-D. False for a
// key that is none of them.
bool applyLineKey(EditedField& field, KeyCode key);

// Undo (undo.cpp): the field as it was before each change of this call.
void startUndo(const EditedField& field);
// After each key: the field as it was before the key, kept when the key
// changed it; a run of typed characters is one step.
void noteChange(const Text& textBefore, int positionBefore, const EditedField& field, bool typed);
bool isUndoKey(KeyCode key);
void undoLastChange(EditedField& field);

// History search (history_search.cpp): F8, PgUp, PgDn, Ctrl-R. previousKey
// tells F8 whether it goes on from the line it gave last.
bool applyHistorySearchKey(EditedField& field, KeyCode key, KeyCode previousKey);
// The history list (history_list.cpp): F7's box over the screen.
void pickFromHistoryList(EditedField& field);

// Completion (completion.cpp): Tab and Shift-Tab; any other key ends a cycle.
bool applyCompletionKey(EditedField& field, KeyCode key);
void endCompletion();
