// Undo in the command field (Ctrl-Z, Ctrl-_): the field as it was before each
// change of this editLine call, taken back one step at a time down to the
// field it started with. A run of typed characters is one step, as in other
// editors; a move of the cursor alone is none.
#include "entry/field.h"

namespace {

constexpr int undoDepth = 200;

// The steps, oldest first; past undoDepth the oldest is dropped.
Text UndoTexts[undoDepth];
int undoPositions[undoDepth];
int undoCount = 0;
bool lastStepTyped = false;

void keepStep(const Text& text, int position) {
    if (undoCount == undoDepth) {
        for (int i = 1; i < undoDepth; ++i) {
            UndoTexts[i - 1] = UndoTexts[i];
            undoPositions[i - 1] = undoPositions[i];
        }
        --undoCount;
    }
    UndoTexts[undoCount] = text;
    undoPositions[undoCount] = position;
    ++undoCount;
}

}  // namespace

void startUndo(const EditedField&) {
    undoCount = 0;
    lastStepTyped = false;
}

void noteChange(const Text& textBefore, int positionBefore, const EditedField& field, bool typed) {
    if (field.text == textBefore) {
        // A move ends a run of typing: the next character is a step of its own.
        if (field.position != positionBefore) lastStepTyped = false;
        return;
    }
    if (!(typed && lastStepTyped)) keepStep(textBefore, positionBefore);
    lastStepTyped = typed;
}

bool isUndoKey(KeyCode key) { return key == ctrlLetterKey('Z') || key == keyCtrlUnderscore; }

void undoLastChange(EditedField& field) {
    lastStepTyped = false;
    if (undoCount == 0) {
        refuseKey();
        return;
    }
    --undoCount;
    field.text = UndoTexts[undoCount];
    field.position = undoPositions[undoCount];
}
