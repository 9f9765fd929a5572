// Reading shell words as the shell reads them back: the quoting that
// "export -p" and "alias" use (dash: single quotes, a quote as '"'"'; bash:
// double quotes and $'...' for control characters), and single quoting for
// the way back.
#include "console/session/shell_words.h"

namespace {

bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The escape after a backslash inside $'...', at text[at]; at is left after it.
// A null is refused: no variable or alias can hold one.
bool readCEscape(const std::string& text, std::size_t& at, std::string& word) {
    if (at >= text.size()) return false;
    char c = text[at++];
    switch (c) {
    case 'a': word += '\a'; return true;
    case 'b': word += '\b'; return true;
    case 'e':
    case 'E': word += '\x1b'; return true;
    case 'f': word += '\f'; return true;
    case 'n': word += '\n'; return true;
    case 'r': word += '\r'; return true;
    case 't': word += '\t'; return true;
    case 'v': word += '\v'; return true;
    case '\\':
    case '\'':
    case '"':
    case '?': word += c; return true;
    case 'x': {
        int value = 0, digits = 0;
        while (digits < 2 && at < text.size() && hexValue(text[at]) >= 0) value = value * 16 + hexValue(text[at++]), ++digits;
        if (digits == 0 || value == 0) return false;
        word += static_cast<char>(value);
        return true;
    }
    case 'c': {
        if (at >= text.size() || (text[at] & 0x1F) == 0) return false;
        word += static_cast<char>(text[at++] & 0x1F);
        return true;
    }
    default:
        if (!isOctalDigit(c)) return false;
        int value = c - '0';
        for (int digits = 1; digits < 3 && at < text.size() && isOctalDigit(text[at]); ++digits)
            value = value * 8 + (text[at++] - '0');
        if ((value & 0xFF) == 0) return false;
        word += static_cast<char>(value & 0xFF);
        return true;
    }
}

}  // namespace

bool readShellWord(const std::string& text, std::size_t& at, std::string& word) {
    word.clear();
    while (at < text.size()) {
        char c = text[at];
        if (c == ' ' || c == '\t' || c == '\n') return true;
        if (c == '\'') {
            std::size_t end = text.find('\'', at + 1);
            if (end == std::string::npos) return false;
            word.append(text, at + 1, end - at - 1);
            at = end + 1;
        } else if (c == '"') {
            for (++at;; ++at) {
                if (at >= text.size()) return false;
                char d = text[at];
                if (d == '"') break;
                if (d == '\\' && at + 1 < text.size()) {
                    char next = text[at + 1];
                    if (next == '\n') {
                        ++at;  // a line joined
                        continue;
                    }
                    if (next == '$' || next == '`' || next == '"' || next == '\\') {
                        word += next;
                        ++at;
                        continue;
                    }
                }
                // An unescaped $ or ` would be expanded: the shells never print one so.
                if (d == '$' || d == '`') return false;
                word += d;
            }
            ++at;
        } else if (c == '$' && at + 1 < text.size() && text[at + 1] == '\'') {
            for (at += 2;;) {
                if (at >= text.size()) return false;
                char d = text[at++];
                if (d == '\'') break;
                if (d == '\\') {
                    if (!readCEscape(text, at, word)) return false;
                } else {
                    word += d;
                }
            }
        } else if (c == '\\') {
            if (at + 1 >= text.size()) return false;
            if (text[at + 1] != '\n') word += text[at + 1];
            at += 2;
        } else {
            // Outside quotes, only what means nothing to the shell stands as it is.
            if (c == '$' || c == '`' || c == ';' || c == '&' || c == '|' || c == '<' || c == '>' || c == '(' ||
                c == ')' || c == '*' || c == '?' || c == '[' || c == '#' || c == '~')
                return false;
            word += c;
            ++at;
        }
    }
    return true;
}

std::string singleQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}
