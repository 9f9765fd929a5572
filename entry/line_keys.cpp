// The command field's moves and deletions on the keys that readline's users
// know: to the start and the end, a word left and right, and deleting a word
// or the rest of the line on either side of the cursor. A word for the moves,
// Alt-D and Alt-Backspace is a run of letters and digits; for Ctrl-W it runs
// back to a space, as in readline.
#include "entry/field.h"

namespace {

bool isWordCharacter(const Text& text, int position) {
    int code = charCode(midPart(text, position, 1));
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
           (code >= 128 && code <= 165) || code >= static_cast<int>(firstCodeBeyondCp437);  // CP437's letters, and every character beyond it
}

bool isSpaceAt(const Text& text, int position) { return midPart(text, position, 1) == " "; }

// The start of the word before the position: past what is not a word, then
// past the word.
int startOfWordBefore(const Text& text, int position) {
    int at = position > textLength(text) + 1 ? textLength(text) + 1 : position;
    while (at > 1 && !isWordCharacter(text, at - 1)) --at;
    while (at > 1 && isWordCharacter(text, at - 1)) --at;
    return at;
}

// Just after the end of the word at or after the position.
int endOfWordAfter(const Text& text, int position) {
    const int length = textLength(text);
    int at = position;
    while (at <= length && !isWordCharacter(text, at)) ++at;
    while (at <= length && isWordCharacter(text, at)) ++at;
    return at;
}

int startOfSpacedWordBefore(const Text& text, int position) {
    int at = position > textLength(text) + 1 ? textLength(text) + 1 : position;
    while (at > 1 && isSpaceAt(text, at - 1)) --at;
    while (at > 1 && !isSpaceAt(text, at - 1)) --at;
    return at;
}

// Removes the characters from first up to before end; the cursor goes to first.
void removeRange(EditedField& field, int first, int end) {
    const int length = textLength(field.text);
    if (end > length + 1) end = length + 1;
    if (first >= end) {
        refuseKey();
        return;
    }
    field.text = leftPart(field.text, first - 1) + midPart(field.text, end);
    field.position = first;
}

}  // namespace

bool applyLineKey(EditedField& field, KeyCode key) {
    const int length = textLength(field.text);
    if (key == ctrlLetterKey('A')) {
        field.position = 1;
    } else if (key == ctrlLetterKey('E')) {
        field.position = length + 1;
    } else if (key == keyCtrlLeft || key == altLetterKey('b')) {
        field.position = startOfWordBefore(field.text, field.position);
    } else if (key == keyCtrlRight || key == altLetterKey('f')) {
        field.position = endOfWordAfter(field.text, field.position);
    } else if (key == ctrlLetterKey('W')) {
        removeRange(field, startOfSpacedWordBefore(field.text, field.position), field.position);
    } else if (key == keyAltBackspace) {
        removeRange(field, startOfWordBefore(field.text, field.position), field.position);
    } else if (key == altLetterKey('d')) {
        removeRange(field, field.position, endOfWordAfter(field.text, field.position));
    } else if (key == ctrlLetterKey('U')) {
        removeRange(field, 1, field.position);
    } else if (key == ctrlLetterKey('K')) {
        removeRange(field, field.position, length + 1);
    } else {
        return false;
    }
    return true;
}
