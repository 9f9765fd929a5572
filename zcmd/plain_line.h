// Whether a line needs a shell at all: a line of plain words whose first word
// is a program on PATH runs as those words, with nothing expanded, quoted,
// redirected or kept in the shell. zcmd runs such a line straight, and zerak,
// when COMSPEC is the bundled zcmd, starts the program itself, as zcmd would
// have: both decide by this header. Pure, and free of any library, since zcmd
// is built without one; the two file checks come from the caller.
#pragma once

#include <stddef.h>

namespace zcmd {
namespace plain_line {

constexpr int wordLimit = 64;
constexpr size_t pathLimit = 4096;

inline char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

inline bool sameText(const char* left, const char* right) {
    while (*left != '\0' && *left == *right) ++left, ++right;
    return *left == *right;
}

// Whether the line is the word, in any case, with only blanks around it.
inline bool isBareWord(const char* line, const char* word) {
    while (isBlank(*line)) ++line;
    for (; *word != '\0'; ++line, ++word)
        if (lowerCase(*line) != *word) return false;
    while (isBlank(*line)) ++line;
    return *line == '\0';
}

// "cd" alone, which prints the folder.
inline bool isBareCd(const char* line) { return isBareWord(line, "cd"); }

// The words that would leave an interactive shell, which zcmd under zerak
// answers with a hint instead.
inline bool isWayOutLine(const char* line) {
    return isBareWord(line, "exit") || isBareWord(line, "logout") || isBareWord(line, "quit");
}

inline bool isPlainWordCharacter(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80) return true;
    for (const char* other = "_./+-:,@%^"; *other != '\0'; ++other)
        if (c == static_cast<unsigned char>(*other)) return true;
    return false;
}

constexpr const char* shellOwnWords[] = {
    "cd", "exit", "export", "set", "unset", "alias", "unalias", "eval", "exec", "source", ".", "read",
    "shift", "trap", "umask", "ulimit", "wait", "jobs", "fg", "bg", "type", "command", "hash", "times",
    "return", "break", "continue", "readonly", "local", "getopts", "if", "then", "else", "elif", "fi",
    "for", "while", "until", "do", "done", "case", "esac", "function", "select", "time", "kill",
};

inline bool isShellOwnWord(const char* word) {
    for (const char* own : shellOwnWords)
        if (sameText(word, own)) return true;
    return false;
}

// The line split into words in copy (size bytes), words[count] null; false
// when a word is not plain, there are none or too many, or it does not fit.
inline bool splitPlainWords(const char* line, char* copy, size_t size, char* (&words)[wordLimit + 1], int& count) {
    size_t length = 0;
    while (line[length] != '\0') ++length;
    if (length + 1 > size) return false;
    for (size_t i = 0; i <= length; ++i) copy[i] = line[i];
    count = 0;
    for (char* c = copy; *c != '\0';) {
        if (isBlank(*c)) {
            *c++ = '\0';
            continue;
        }
        if (count == wordLimit) return false;
        words[count++] = c;
        while (*c != '\0' && !isBlank(*c)) {
            if (!isPlainWordCharacter(static_cast<unsigned char>(*c))) return false;
            ++c;
        }
    }
    words[count] = nullptr;
    return count > 0;
}

// Whether an alias of the lines before, in definitions (the lines that start
// with start, as zerak hands them over), has this name: the shell must expand it.
inline bool namesAlias(const char* definitions, const char* start, const char* word) {
    if (definitions == nullptr) return false;
    for (const char* line = definitions; *line != '\0';) {
        const char* c = line;
        const char* lead = start;
        while (*lead != '\0' && *c == *lead) ++c, ++lead;
        if (*lead == '\0') {
            const char* w = word;
            while (*w != '\0' && *c == *w) ++c, ++w;
            if (*w == '\0' && *c == '=') return true;
        }
        while (*line != '\0' && *line != '\n') ++line;
        if (*line == '\n') ++line;
    }
    return false;
}

// The program a word names, as execvp would find it, written into found
// (pathLimit bytes); false when there is none. A name with a slash stands as
// it is; a bare one is looked for in the folders of PATH (folders; none: not
// found). Files gives canExecute(path) (0: may be run) and isRegular(path).
template <typename Files>
bool findProgram(const char* name, const char* folders, char* found, const Files& files) {
    auto put = [&](size_t& length, const char* text, size_t count) {
        if (length + count + 1 > pathLimit) return false;
        for (size_t i = 0; i < count; ++i) found[length++] = text[i];
        found[length] = '\0';
        return true;
    };
    size_t nameLength = 0;
    while (name[nameLength] != '\0') ++nameLength;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c == '/') {
            size_t length = 0;
            return put(length, name, nameLength) && files.canExecute(found) == 0;
        }
    }
    if (folders == nullptr) return false;
    for (const char* start = folders;; ++start) {
        const char* end = start;
        while (*end != '\0' && *end != ':') ++end;
        size_t length = 0;
        bool fits = end > start ? put(length, start, static_cast<size_t>(end - start)) : put(length, ".", 1);
        fits = fits && put(length, "/", 1) && put(length, name, nameLength);
        if (fits && files.isRegular(found) && files.canExecute(found) == 0) return true;
        if (*end == '\0') return false;
        start = end;
    }
}

// beyond what the kernel passes in arguments: a longer line is never plain
constexpr size_t lineLimit = 4 << 20;

// The program and the words of a line that runs without a shell: plain
// words (split into copy, size bytes), the first of them neither the shell's
// own word nor an alias (aliases: the definitions, each line led by
// aliasStart) and a program on PATH (folders), written into found.
template <typename Files>
bool plainProgram(const char* line, const char* folders, const char* aliases, const char* aliasStart, char* copy,
                  size_t size, char* (&words)[wordLimit + 1], char* found, const Files& files) {
    int count = 0;
    if (!splitPlainWords(line, copy, size, words, count)) return false;
    if (isShellOwnWord(words[0]) || namesAlias(aliases, aliasStart, words[0])) return false;
    return findProgram(words[0], folders, found, files);
}

}  // namespace plain_line
}  // namespace zcmd
