// The text type of the shell's logic: one code per character, any Unicode
// character held. The codes of the CP437 characters are their CP437 codes, so
// that literals written as CP437 bytes ("DEL ", "\xCD\xCD> ") read as they
// always did; what else a line holds has a code of its own beyond them.
#pragma once

#include <cstddef>
#include <string>

// The code of one character of a text. 0-255: the CP437 character of that
// code. From firstCodeBeyondCp437 on: firstCodeBeyondCp437 + the Unicode value
// of a character that CP437 lacks (Cyrillic, CJK, "☺" typed as a character
// rather than CP437's glyph for code 1). Codes 256-511 never occur in a text:
// they are the KeyCodes of keys that give no character (255 + the scan code),
// so that a typed character's KeyCode and its code in the line are one number.
using TextCode = char32_t;
constexpr TextCode firstCodeBeyondCp437 = 512;
constexpr TextCode lastCodeBeyondCp437 = firstCodeBeyondCp437 + 0x10FFFF;

// A text: a string of codes, one per character, positions counted from 1 by
// the text operations. Built from a char literal or bytes, each byte is one
// CP437 character.
class Text : public std::u32string {
public:
    using std::u32string::u32string;
    Text() = default;
    Text(const std::u32string& codes) : std::u32string(codes) {}
    Text(std::u32string&& codes) : std::u32string(std::move(codes)) {}
    Text(const char* cp437);
    Text(const char* cp437, std::size_t length);
    explicit Text(const std::string& cp437);
    using std::u32string::operator+=;
    Text& operator+=(const Text& more);
    Text substr(size_type start = 0, size_type count = npos) const {
        return Text(std::u32string::substr(start, count));
    }
};

// Joining and comparing texts, literals included ("BANGRUN " + line,
// upperCommand == "CLS"): code for code.
Text operator+(const Text& first, const Text& second);
bool operator==(const Text& first, const Text& second);
