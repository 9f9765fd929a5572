// The CP437 <-> Unicode tables and UTF-8. The forward table is the code
// page's glyph set; the reverse map is built once from it (look-alikes are
// the emulation's stand-ins); the one UTF-8 decoder and the encoder.
#include "console/keys/cp437.h"

#include <array>

// Everything here turns on one 256-entry array indexed by code: reading it directly gives a glyph,
// and a sorted copy searched by character gives the code back. UTF-8 input passes byte by byte
// through the decoder, start for a lead byte and then next while remaining is above 0, and each
// finished character becomes a text code. Output runs the other way, from text code to character
// to bytes. Text codes keep apart what the array alone would merge, such as control code 1 and the
// glyph U+263A.
const char32_t cp437ToUnicode[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

namespace {

struct ReverseEntry {
    char32_t character;
    int code;
};

// Holds 160 entries: codes 1-31, 127 and 128-255. Code 0 stays out because its glyph is the space,
// which already belongs to code 32.
struct ReverseTable {
    // Sorted by character for binary search; ASCII is handled before it.
    std::array<ReverseEntry, 256> entries{};
    int size = 0;

    ReverseTable() {
        for (int code = 1; code < 256; ++code) {
            if (code >= 32 && code < 127) continue;
            entries[size++] = {cp437ToUnicode[code], code};
        }
        // Insertion sort: once, on 160 entries.
        for (int i = 1; i < size; ++i) {
            ReverseEntry moving = entries[i];
            int j = i - 1;
            while (j >= 0 && entries[j].character > moving.character) {
                entries[j + 1] = entries[j];
                --j;
            }
            entries[j + 1] = moving;
        }
    }
};

// Built on the first call; C++ guarantees that a local static is initialized once, even with
// several threads calling.
const ReverseTable& reverseTable() {
    static const ReverseTable table;
    return table;
}

}  // namespace

// U+007F gives 127 by the ASCII shortcut, and U+2302, the glyph of 127, gives 127 through the
// search. U+00E9 is found with code 130.
int unicodeToCp437(char32_t character) {
    if (character < 128) return static_cast<int>(character);
    const ReverseTable& table = reverseTable();
    // Signed on purpose: for a character below the smallest entry, such as U+0080, high goes down
    // to -1 and ends the loop.
    int low = 0, high = table.size - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        char32_t found = table.entries[middle].character;
        if (found == character) return table.entries[middle].code;
        if (found < character) low = middle + 1;
        else high = middle - 1;
    }
    return -1;
}

// Takes the payload bits of the lead byte and sets the range for the second byte. C0 and C1 are
// refused since they could only encode characters below 0x80, 80-BF since they are continuation
// bytes. On false the state is left as it was.
bool Utf8Decoder::start(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        value = byte & 0x1F;
        remaining = 1;
        low = 0x80;
        high = 0xBF;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        // E0 must not be overlong, ED must not start a surrogate.
        value = byte & 0x0F;
        remaining = 2;
        // The smallest three-byte character is E0 A0 80 (U+0800); ED 9F BF is U+D7FF, the last
        // before the surrogates.
        low = byte == 0xE0 ? 0xA0 : 0x80;
        high = byte == 0xED ? 0x9F : 0xBF;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        // F0 must not be overlong, F4 must stay within Unicode.
        value = byte & 0x07;
        remaining = 3;
        low = byte == 0xF0 ? 0x90 : 0x80;
        high = byte == 0xF4 ? 0x8F : 0xBF;
    } else {
        return false;
    }
    return true;
}

// Call only while remaining is above 0. Each byte adds six bits: for C3 A9, start leaves 3, and 3
// * 64 + 0x29 gives U+00E9. A broken byte is not consumed, so the caller decides what becomes of
// it.
Utf8Decoder::Step Utf8Decoder::next(unsigned char byte) {
    if (byte < low || byte > high) {
        remaining = 0;
        return Step::Broken;
    }
    value = (value << 6) | (byte & 0x3F);
    // The narrowed range holds for the second byte only; later ones may be any continuation byte.
    low = 0x80;
    high = 0xBF;
    return --remaining > 0 ? Step::More : Step::Done;
}

// The size of the character picks one to four bytes, highest bits first: U+2302 becomes E2 8C 82.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string cp437TextToUtf8(const std::string& text, bool keepControls) {
    std::string out;
    out.reserve(text.size());
    // Unsigned, because a plain char may be negative from 128 up and would index before the table.
    for (unsigned char code : text) {
        // Without keepControls, 127 comes out as U+2302 and 0 as a space.
        if (code < 128 && (keepControls || (code >= 32 && code != 127)))
            out += static_cast<char>(code);
        else
            appendUtf8(out, cp437ToUnicode[code]);
    }
    return out;
}

// U+00E9 becomes 130. U+263A is found as code 1, but goes beyond CP437 because 1 in a text means
// the control character.
TextCode textCodeOf(char32_t character) {
    if (character < 128) return character;
    int code = unicodeToCp437(character);
    if (code >= 128 && cp437ToUnicode[code] == character) return static_cast<TextCode>(code);
    return firstCodeBeyondCp437 + character;
}

// Tests the ranges from the bottom up, so codes made by textCodeOf's offset must lie at 256 or
// above to be undone here.
char32_t unicodeOf(TextCode code) {
    if (code < 128) return code;
    if (code < 256) return cp437ToUnicode[code];
    return code - firstCodeBeyondCp437;
}

std::string textToUtf8(const Text& text) {
    std::string out;
    out.reserve(text.size());
    for (TextCode code : text) appendUtf8(out, unicodeOf(code));
    return out;
}

bool textFromUtf8(const std::string& bytes, Text& text) { return textFromUtf8(bytes.data(), bytes.size(), text); }

// Stops at the first broken byte and keeps the characters finished before it: "A" followed by a
// lone C3 leaves "A" and returns false.
bool textFromUtf8(const char* bytes, std::size_t size, Text& text) {
    // Written in place: a history of 10,000 lines is read at the start, and a
    // character appended at a time costs more than the rest of the reading.
    text.resize(size);
    // Counts characters written. Each takes at least one byte, so length never passes size and the
    // writes stay inside the resized text.
    std::size_t length = 0;
    Utf8Decoder decoder;
    bool whole = true;
    for (std::size_t at = 0; at < size; ++at) {
        const unsigned char byte = static_cast<unsigned char>(bytes[at]);
        if (decoder.remaining > 0) {
            Utf8Decoder::Step step = decoder.next(byte);
            if (step == Utf8Decoder::Step::Broken) {
                whole = false;
                break;
            }
            if (step == Utf8Decoder::Step::Done) text[length++] = textCodeOf(decoder.value);
        } else if (byte < 0x80) {
            text[length++] = static_cast<TextCode>(byte);
        } else if (!decoder.start(byte)) {
            whole = false;
            break;
        }
    }
    // Cuts off the unused tail, after a failure too.
    text.resize(length);
    // Both tests are needed: a broken character resets remaining to 0, while one cut short at the
    // end leaves whole true.
    return whole && decoder.remaining == 0;
}
