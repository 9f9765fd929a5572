// The code page 437 character set: the glyph of every code 0-255 as a Unicode
// character, and the way back. Used where the console meets UTF-8: the
// renderer, the key decoder and the command runner.
#pragma once
#include <cstdint>
#include <string>

#include "console/text.h"

// The Unicode character shown for each CP437 code, control codes included
// (code 1 is U+263A); code 0 shows as a space.
extern const char32_t cp437ToUnicode[256];

// The CP437 code for a Unicode character, or -1 when the code page has none.
// ASCII maps to itself. Exact: look-alikes are the stand-ins of
// console/emulation/glyphs.h.
int unicodeToCp437(char32_t character);

// The one UTF-8 decoder: strict, so overlong forms, surrogates and anything
// past U+10FFFF are broken characters.
struct Utf8Decoder {
    char32_t value = 0;
    int remaining = 0;                      // continuation bytes still to come
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the next byte

    // A lead byte of 0x80 and up: true when it starts a character of several
    // bytes (the rest then go to next), false when it cannot start one.
    bool start(unsigned char byte);
    enum class Step { More, Done, Broken };
    // A continuation byte: Done leaves the character in value; Broken means
    // the byte does not belong to the character (which is dropped).
    Step next(unsigned char byte);
};

// Appends the UTF-8 form of a Unicode character to out.
void appendUtf8(std::string& out, char32_t character);

// U+0080-U+009F: controls, no characters to show or type.
inline bool isC1Control(char32_t character) { return character >= 0x80 && character <= 0x9F; }

// A Unicode character's code in a text: ASCII as itself, a character that
// CP437 has among its codes 128-255 as that code, any other (a look-alike,
// a control glyph such as U+263A, a C1 control) beyond CP437, so that the
// way back gives the very character again.
TextCode textCodeOf(char32_t character);
// The way back: the Unicode character a text's code stands for.
char32_t unicodeOf(TextCode code);

// A text in UTF-8, each code as the character it stands for, the codes
// below 128 as themselves: what a command line is handed on as.
std::string textToUtf8(const Text& text);
// UTF-8 as a text, strictly: false (and text as far as it got) when the
// bytes are no UTF-8, an unfinished character at the end included.
bool textFromUtf8(const std::string& bytes, Text& text);
bool textFromUtf8(const char* bytes, std::size_t length, Text& text);

// CP437 text to UTF-8: every code as its glyph, or the codes below 128 as
// themselves when keepControls is set.
std::string cp437TextToUtf8(const std::string& text, bool keepControls);
