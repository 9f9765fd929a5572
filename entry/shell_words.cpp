// The words of a command line as the interpreter reads them, for completion:
// where the word before the cursor starts, what it says once its quotes and
// backslashes are gone, whether it is a command's first word; and a name
// quoted so that the interpreter reads exactly that name back.
#include "entry/completion.h"

namespace {

bool isOneOf(const Text& character, const Text& set) { return findText(1, set, character) > 0; }

// Characters that end a word and start a new command after them.
const Text commandSeparators = ";&|(";
// Characters that end a word.
const Text wordEnders = " \t;&|()<>";
// Characters that a word must not hold bare: the interpreter reads them
// specially, or zerak does (a line that ends in "," or ";" asks for another,
// a bracket group runs once for each of its parts).
const Text specialCharacters = " \t!\"#$&'()*,;<>?[\\]^`{|}~=";

}  // namespace

WordBeforeCursor wordBeforeCursor(const Text& text, int position) {
    WordBeforeCursor word{1, Text(), true, false};
    bool wordBegun = false;
    bool commandHasWord = false;  // a word of this command has ended
    int quote = 0;                // the quote open: '\'' or '"', or 0
    const int end = position - 1 < textLength(text) ? position - 1 : textLength(text);
    for (int at = 1; at <= end; ++at) {
        const Text character = midPart(text, at, 1);
        if (!wordBegun && quote == 0 && !isOneOf(character, wordEnders)) {
            wordBegun = true;
            word.start = at;
            word.raw.clear();
            word.firstWord = !commandHasWord;
            word.tildeBare = character == "~";
        }
        if (quote == '\'') {
            if (character == "'") quote = 0;
            else word.raw += character;
        } else if (quote == '"') {
            if (character == "\"") {
                quote = 0;
            } else if (character == "\\" && at < end && isOneOf(midPart(text, at + 1, 1), "\"\\$`")) {
                word.raw += midPart(text, ++at, 1);
            } else {
                word.raw += character;
            }
        } else if (character == "'" || character == "\"") {
            quote = charCode(character);
        } else if (character == "\\") {
            if (at < end) word.raw += midPart(text, ++at, 1);
        } else if (isOneOf(character, wordEnders)) {
            if (wordBegun) commandHasWord = true;
            if (isOneOf(character, commandSeparators)) commandHasWord = false;
            wordBegun = false;
        } else {
            word.raw += character;
        }
    }
    if (!wordBegun && quote == 0) {
        // The cursor stands after a space (or at the start): an empty word.
        word.start = position;
        word.raw.clear();
        word.firstWord = !commandHasWord;
        word.tildeBare = false;
    }
    return word;
}

Text quotedForShell(const Text& name) {
    bool plain = true;
    for (int at = 1; at <= textLength(name) && plain; ++at)
        if (isOneOf(midPart(name, at, 1), specialCharacters)) plain = false;
    if (plain) return name;
    // In single quotes every character is itself; a quote is closed,
    // given with a backslash and opened again.
    Text quoted = "'";
    for (int at = 1; at <= textLength(name); ++at) {
        const Text character = midPart(name, at, 1);
        quoted += character == "'" ? Text("'\\''") : character;
    }
    return quoted + "'";
}
