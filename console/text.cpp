// The text type and the text operations: positions from 1, comparison code
// for code, and the argument checks that end the program with Error 5.
#include "console/console.h"

#include "console/errors.h"

// The length runs to the first zero byte, so a text that contains code 0 needs the constructor
// with a length.
Text::Text(const char* cp437) : Text(cp437, std::char_traits<char>::length(cp437)) {}

Text::Text(const char* cp437, std::size_t length) {
    resize(length);
    // Where char is signed, bytes from 128 up are negative. The cast makes '\xCD' code 205 instead
    // of a huge value.
    for (std::size_t i = 0; i < length; ++i) (*this)[i] = static_cast<unsigned char>(cp437[i]);
}

Text::Text(const std::string& cp437) : Text(cp437.data(), cp437.size()) {}

Text& Text::operator+=(const Text& more) {
    append(more);
    return *this;
}

Text operator+(const Text& first, const Text& second) {
    Text result = first;
    result.append(second);
    return result;
}

bool operator==(const Text& first, const Text& second) {
    // Comparing as the base type picks the standard library's operator; comparing two Text values
    // here would call this function again without end.
    return static_cast<const std::u32string&>(first) == static_cast<const std::u32string&>(second);
}

// Only the CP437 letters have capitals here; every other code, a character
// beyond CP437 included, stays as it is.
Text upperCase(const Text& text) {
    Text result = text;
    for (TextCode& code : result) {
        if (code >= 'a' && code <= 'z') code = code - 32;
        else if (code == 132) code = 142;  // ä
        else if (code == 148) code = 153;  // ö
        else if (code == 129) code = 154;  // ü
        else if (code == 130) code = 144;  // é
        else if (code == 164) code = 165;  // ñ
        else if (code == 134) code = 143;  // å
        else if (code == 135) code = 128;  // ç
    }
    return result;
}

// Start and result count from 1, and 0 means not found. findText(2, "ABAB", "AB") searches from
// index 1, finds index 2 and returns 3. An empty text gives 0 even for an empty pattern, which
// otherwise matches at start.
int findText(int start, const Text& text, const Text& pattern) {
    if (start < 1) failWithError(errorBadArgument, "findText");
    if (text.empty() || start > static_cast<int>(text.size())) return 0;
    if (pattern.empty()) return start;
    size_t found = text.find(pattern, static_cast<size_t>(start - 1));
    return found == Text::npos ? 0 : static_cast<int>(found) + 1;
}

// Like findText, but finds the first character that is in the set: findAnyOf(1, "A B/C", "/ ")
// returns 2, the space.
int findAnyOf(int start, const Text& text, const Text& characterSet) {
    if (start < 1) failWithError(errorBadArgument, "findAnyOf");
    if (text.empty() || start > static_cast<int>(text.size())) return 0;
    if (characterSet.empty()) return start;
    size_t found = text.find_first_of(characterSet, static_cast<size_t>(start - 1));
    return found == Text::npos ? 0 : static_cast<int>(found) + 1;
}

Text leftPart(const Text& text, int n) {
    if (n < 0) failWithError(errorBadArgument, "leftPart");
    // substr stops at the end of the text, so an n beyond the length returns all of it.
    return text.substr(0, static_cast<size_t>(n));
}

Text rightPart(const Text& text, int n) {
    if (n < 0) failWithError(errorBadArgument, "rightPart");
    // Tested before the subtraction below, which is unsigned and would wrap round for an n greater
    // than the length.
    if (static_cast<size_t>(n) >= text.size()) return text;
    return text.substr(text.size() - static_cast<size_t>(n));
}

Text midPart(const Text& text, int start) {
    if (start < 1) failWithError(errorBadArgument, "midPart");
    // substr throws when its start lies beyond the end, so such a start gives an empty text here.
    if (start > static_cast<int>(text.size())) return Text();
    return text.substr(static_cast<size_t>(start - 1));
}

// The part is cut short at the end of the text: midPart("ABCDE", 4, 5) returns "DE".
Text midPart(const Text& text, int start, int n) {
    if (start < 1 || n < 0) failWithError(errorBadArgument, "midPart");
    if (start > static_cast<int>(text.size())) return Text();
    return text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(n));
}

int textLength(const Text& text) { return static_cast<int>(text.size()); }

int charCode(const Text& text) {
    if (text.empty()) failWithError(errorBadArgument, "charCode");
    return static_cast<int>(text[0]);
}

// Codes 256-511 are refused, as are those above 512 + 0x10FFFF. The long parameter lets callers
// test a number before narrowing it.
bool isTextCode(long code) {
    return (code >= 0 && code <= 255) || (code >= static_cast<long>(firstCodeBeyondCp437) &&
                                          code <= static_cast<long>(lastCodeBeyondCp437));
}

Text charFromCode(int code) {
    if (!isTextCode(code)) failWithError(errorBadArgument, "charFromCode");
    return Text(1, static_cast<TextCode>(code));
}

Text spaces(int n) {
    if (n < 0) failWithError(errorBadArgument, "spaces");
    return Text(static_cast<size_t>(n), U' ');
}
