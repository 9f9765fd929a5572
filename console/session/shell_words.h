// Reading the words a POSIX shell prints for reuse ("export -p", "alias"),
// as the shell would read them back: quotes and escapes taken away. Pure:
// text in, words out.
#pragma once

#include <cstddef>
#include <string>

// Reads the word that starts at text[at], its quoting undone: '...' as it
// stands, "..." with \ before $ ` " \ and a line feed, $'...' with the
// C escapes, and \ before any character outside quotes. The word ends at
// an unquoted blank or line feed, or at the end; at is left there. False
// when the word cannot be read so (a quote left open, an escape the shells
// do not print).
bool readShellWord(const std::string& text, std::size_t& at, std::string& word);

// The text in single quotes, each quote in it as '\'' : the shell reads it
// back as exactly the text.
std::string singleQuoted(const std::string& text);
