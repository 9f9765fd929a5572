// What completion's two files share: the word before the cursor as the
// interpreter reads it, and a name quoted for it (shell_words.cpp). Only
// entry/ includes it.
#pragma once

#include "entry/field.h"

struct WordBeforeCursor {
    int start;       // the position of its first character, quotes included
    Text raw;        // its text once quotes and backslashes are gone
    bool firstWord;  // a command's first word (the line's, or after ; & | ()
    bool tildeBare;  // it starts with a "~" that the interpreter expands
};
WordBeforeCursor wordBeforeCursor(const Text& text, int position);
// The name as a word that the interpreter reads as exactly that name: as it
// is when it holds nothing special, else in single quotes.
Text quotedForShell(const Text& name);
