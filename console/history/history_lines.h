// A history file's bytes as lines, and a line as bytes: what the POSIX file
// and the in-memory one share. Pure: no I/O.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"

// The lines of a history file: one line of UTF-8 each, ended by a line feed
// (a carriage return before it is taken as part of the end; a last line
// without its end, torn by a write that did not finish, is dropped). When
// fromMiddle, the bytes are the file's tail and the first, partial line is
// dropped. False when the bytes are not such text (a NUL, a control
// character other than Tab, broken UTF-8): badLine then says which line.
bool splitHistoryLines(const std::string& bytes, bool fromMiddle, std::vector<std::string>& lines, int& badLine);
// The same check without making the lines: their count, or -1 with badLine.
int checkHistoryLines(const std::string& bytes, bool fromMiddle, int& badLine);
// The last limit lines of checked bytes as texts, into texts; their count.
int lastHistoryTextsOf(const std::string& bytes, bool fromMiddle, Text texts[], int limit);
// A line of the file (checked text) as a text, every character as it ran:
// false only for bytes that are no UTF-8.
bool textOfHistoryLine(const std::string& line, Text& text);
// A text as a line of the file, with its end.
std::string historyLineOf(const Text& text);
// The one line that says why a history file is not used.
Text historyProblem(const std::string& path, const std::string& why);
// The same for a file whose line badLine is not text.
Text historyLineProblem(const std::string& path, int badLine);

// How the file is kept: only its tail is read at the start (10,000 lines of
// 400 bytes fit), and it is cut back to the lines kept once this many more
// have been added.
constexpr long historyTailBytes = 4 << 20;
constexpr int historySlackLines = 1000;
// The last limit lines of the file as texts, into texts; their count.
int lastHistoryTexts(const std::vector<std::string>& lines, Text texts[], int limit);
// The bytes of the file cut to its last limit lines.
std::string keptHistoryBytes(const std::vector<std::string>& lines, int limit);
