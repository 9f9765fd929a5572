// Tab completion in the command field: the word before the cursor completed
// as a file or folder name (from zerak's current folder, absolute, or from
// "~"), and a command's first word also as a program on PATH or a built-in
// word. The first Tab puts in the longest part all matches share, or the
// first match when they share no more; each further Tab puts in the next
// match, Shift-Tab the one before, and any other key keeps what is there. A
// folder gets a "/"; a name the interpreter would read otherwise is quoted.
#include <algorithm>

#include "entry/completion.h"

namespace {

constexpr int completionLimit = 1000;  // the matches a cycle goes through, in order

constexpr int kindFile = 0;
constexpr int kindFolder = 1;
constexpr int kindWord = 2;  // a built-in word: put in as it is

const char* const builtinWords[] = {
    "?", "HELP", "CLS", "/P", "/PATH", "/D", "/DEL", "/C", "/CLS", "/T", "/TIME",
    "/S", "/SET", "DOFF", "DEXIT", "/X", "/EXIT",
};

// The cycle under way: the matches as whole words (before quoting), and
// where the word being completed stands in the line.
Text Matches[completionLimit];
std::int16_t MatchKinds[completionLimit];
int matchCount = 0;
int matchShown = 0;  // 1-based; 0 while the common part is shown
bool cycling = false;
int wordStart = 1;
int wordEnd = 1;  // just after what completion put in last
bool fromHome = false;

// Found by a look-up, before they join the matches.
Text FoundNames[completionLimit];
std::int16_t FoundFolders[completionLimit];

Text commonStart(const Text& a, const Text& b) {
    int same = 0;
    while (same < textLength(a) && same < textLength(b) && midPart(a, same + 1, 1) == midPart(b, same + 1, 1)) ++same;
    return leftPart(a, same);
}

Text lowerCase(const Text& text) {
    Text lower;
    for (int at = 1; at <= textLength(text); ++at) {
        int code = charCode(midPart(text, at, 1));
        lower += charFromCode(code >= 'A' && code <= 'Z' ? code + 32 : code);
    }
    return lower;
}

void addMatch(const Text& word, int kind) {
    for (int i = 0; i < matchCount; ++i)
        if (Matches[i] == word) return;
    if (matchCount == completionLimit) return;
    Matches[matchCount] = word;
    MatchKinds[matchCount] = static_cast<std::int16_t>(kind);
    ++matchCount;
}

// A whole word as it goes into the line: quoted (a leading "~/" left bare,
// for the interpreter to expand), a folder with its "/".
Text quotedWord(const Text& word, int kind) {
    if (kind == kindWord) return word;
    Text quoted = fromHome && leftPart(word, 2) == "~/" ? "~/" + quotedForShell(midPart(word, 3)) : quotedForShell(word);
    if (kind == kindFolder) quoted += "/";
    return quoted;
}

// What completion puts in is typed: it keeps to the field's limit on typing
// (one character past the field), or the key is refused.
void putIn(EditedField& field, const Text& word) {
    const Text completed = leftPart(field.text, wordStart - 1) + word + midPart(field.text, wordEnd);
    if (textLength(completed) > field.maxLength + 1) {
        refuseKey();
        return;
    }
    field.text = completed;
    field.position = wordStart + textLength(word);
    wordEnd = field.position;
}

int lastSlash(const Text& text) {
    for (int at = textLength(text); at >= 1; --at)
        if (midPart(text, at, 1) == "/") return at;
    return 0;
}

// All that matches the word, in byte order; false when a look-up cannot say
// in time. common is the start every match shares, also those beyond the
// table; total counts them all.
bool gatherMatches(const WordBeforeCursor& word, Text& common, int& total) {
    matchCount = 0;
    total = 0;
    const int slash = lastSlash(word.raw);
    const Text folderTyped = leftPart(word.raw, slash);  // "~/" and all
    fromHome = word.tildeBare && leftPart(word.raw, 2) == "~/";
    if (word.firstWord) {
        const bool lower = lowerCase(word.raw) == word.raw;
        for (const char* builtin : builtinWords) {
            const Text name = lower ? lowerCase(builtin) : Text(builtin);
            if (upperCase(leftPart(name, textLength(word.raw))) != upperCase(word.raw)) continue;
            common = total == 0 ? name : commonStart(common, name);
            ++total;
            addMatch(name, kindWord);
        }
    }
    NameLookup found{namesFound, 0, Text()};
    const Text prefix = midPart(word.raw, slash + 1);
    if (word.firstWord && slash == 0) {
        found = findProgramsOnPath(prefix, FoundNames, FoundFolders, completionLimit);
    } else {
        const Text folder = fromHome ? homeFolder() + midPart(folderTyped, 2) : folderTyped;
        found = findNamesInFolder(folder, prefix, FoundNames, FoundFolders, completionLimit);
    }
    if (found.status == namesStillComing) return false;
    if (found.status == namesFound && found.count > 0) {
        const int kept = found.count < completionLimit ? found.count : completionLimit;
        for (int i = 0; i < kept; ++i) addMatch(folderTyped + FoundNames[i], FoundFolders[i] == 1 ? kindFolder : kindFile);
        const Text shared = folderTyped + found.commonPart;
        common = total == 0 ? shared : commonStart(common, shared);
        total += found.count;
    }
    for (int i = 1; i < matchCount; ++i)
        for (int j = i; j > 0 && Matches[j] < Matches[j - 1]; --j) {
            std::swap(Matches[j], Matches[j - 1]);
            std::swap(MatchKinds[j], MatchKinds[j - 1]);
        }
    return true;
}

void startCompletion(EditedField& field) {
    const WordBeforeCursor word = wordBeforeCursor(field.text, field.position);
    if (word.tildeBare && word.raw == "~") {
        // The home folder itself: its "/", and the next Tab goes on inside it.
        wordStart = word.start;
        wordEnd = field.position;
        putIn(field, "~/");
        return;
    }
    Text common;
    int total = 0;
    if (!gatherMatches(word, common, total) || matchCount == 0) {
        refuseKey();
        return;
    }
    wordStart = word.start;
    wordEnd = field.position;
    if (total == 1) {
        putIn(field, quotedWord(Matches[0], MatchKinds[0]));
        return;  // done: the next Tab completes afresh, inside a folder put in
    }
    cycling = true;
    bool allWords = true;
    for (int i = 0; i < matchCount; ++i)
        if (MatchKinds[i] != kindWord) allWords = false;
    if (textLength(common) > textLength(word.raw)) {
        matchShown = 0;
        putIn(field, quotedWord(common, allWords ? kindWord : kindFile));
    } else {
        matchShown = 1;
        putIn(field, quotedWord(Matches[0], MatchKinds[0]));
    }
}

}  // namespace

bool applyCompletionKey(EditedField& field, KeyCode key) {
    if (key != keyTab && key != keyShiftTab) return false;
    if (!cycling) {
        startCompletion(field);
        return true;
    }
    if (key == keyTab) matchShown = matchShown % matchCount + 1;
    else matchShown = matchShown <= 1 ? matchCount : matchShown - 1;
    putIn(field, quotedWord(Matches[matchShown - 1], MatchKinds[matchShown - 1]));
    return true;
}

void endCompletion() { cycling = false; }
