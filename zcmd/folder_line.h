// The line a bare "cd" prints for a folder under zerak, made by zcmd when it
// runs and by zerak when it can show the status line's folder without
// starting zcmd: both must give the same bytes. Pure, and free of any
// library, since zcmd is built without one.
#pragma once

#include <stddef.h>

namespace zcmd {
namespace folder_line {

// The cells a character takes on zerak's screen, counted from its UTF-8 lead
// byte: two for any from U+1000 on, so that a wide one never overflows the
// row (some narrow ones are cut a cell early).
inline size_t cellsOf(unsigned char lead) { return lead >= 0xE1 ? 2 : 1; }

// Where the shown part of a line of length bytes starts: under zerak (the
// line starts at startColumn of a row of columns; 0 for either when not
// under zerak or the width is unknown), a line too long for the rest of its
// row is shown by its end, where the user is, after a "..." that says it was
// cut; it never wraps, so the status line's clock never writes over it.
inline size_t shownFrom(const char* text, size_t length, long startColumn, long columns) {
    if (startColumn <= 0 || columns <= 0) return 0;
    long room = columns - startColumn + 1;
    size_t cells = 0;
    for (size_t i = 0; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cells += cellsOf(static_cast<unsigned char>(text[i]));
    if (room < 4 || static_cast<long>(cells) <= room) return 0;
    // From the end, whole characters while they and the mark fit.
    size_t kept = 0;
    size_t begin = length;
    while (begin > 0) {
        size_t lead = begin - 1;
        while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
        size_t width = cellsOf(static_cast<unsigned char>(text[lead]));
        if (static_cast<long>(kept + width) > room - 3) break;
        kept += width;
        begin = lead;
    }
    return begin;
}

// The whole line into out (capacity bytes): the folder with its control
// characters in caret notation (a name holds any byte but the null; printed
// raw, an Esc or a line feed would act on the screen it is shown on: Esc as
// ^[, a line feed as ^J, Del as ^?), then mark, cut as shownFrom says, and a
// line feed. Returns its length; 0 when it does not fit.
inline size_t make(const char* folder, const char* mark, long startColumn, long columns, char* out,
                   size_t capacity) {
    size_t length = 0;
    auto add = [&](char c) {
        if (length < capacity) out[length] = c;
        ++length;
    };
    for (const char* at = folder; *at != '\0'; ++at) {
        unsigned char c = static_cast<unsigned char>(*at);
        if (c < 0x20 || c == 0x7F) {
            add('^');
            add(static_cast<char>(c ^ 0x40));
        } else {
            add(static_cast<char>(c));
        }
    }
    for (const char* at = mark; *at != '\0'; ++at) add(*at);
    if (length + 4 > capacity) return 0;  // room for the cut's mark and the line feed
    size_t begin = shownFrom(out, length, startColumn, columns);
    if (begin > 0) {
        size_t kept = length - begin;
        for (size_t i = 0; i < kept; ++i) out[3 + i] = out[begin + i];  // begin >= 3: forwards is safe
        out[0] = out[1] = out[2] = '.';
        length = 3 + kept;
    }
    out[length++] = '\n';
    return length;
}

}  // namespace folder_line
}  // namespace zcmd
