// The one CP437 cell a command's character takes: a base character with the
// marks that combine with it, composed where the code page has the result,
// or the nearest single-cell stand-in, or "?".
#pragma once

// The CP437 code for the cell holding characters[0] and the count-1
// combining marks after it. Marks compose with the base where the code page
// has the composed character (e and U+0301 give 0x82) and are dropped
// otherwise. Never fails: what has no code and no stand-in is "?".
int cellCodeFor(const char32_t* characters, int count);

// Whether a character is a combining mark or another character of no width
// (accents, variation selectors, zero-width spaces and joiners, direction
// marks): it goes with the character before it and takes no cell.
bool isCombiningMark(char32_t character);

// The stand-in for a character CP437 lacks, a single code that takes the
// same one cell ("'" for U+2019, "-" for U+2013, the ASCII letter for a
// full-width one), or -1 when there is none.
int standInFor(char32_t character);
