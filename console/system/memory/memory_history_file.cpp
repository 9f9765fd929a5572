// The history file of the in-memory console: the file's bytes held in memory,
// read and appended as the POSIX side does, for the unit tests.
#include <cstdlib>
#include <string>
#include <vector>

#include "console/history/history_lines.h"
#include "console/system/memory/memory_console.h"

namespace {

// Keeps one history file as a string and answers the console's history calls from it. A test puts
// in bytes or a reason for failure; opening checks the lines and either returns their texts at
// once or leaves them for takeHistoryLines. Both takeHistoryLines and appendHistoryLine do nothing
// until an open has succeeded, and appended lines land in the same string that
// testHistoryFileBytes returns.
struct MemoryHistoryFile {
    bool present = false;
    const char* unreadable = nullptr;
    bool open = false;
    std::string bytes;
    bool linesUnread = false;
};

MemoryHistoryFile file;

}  // namespace

void setTestHistoryFile(const std::string& bytes) {
    file = MemoryHistoryFile();
    file.present = true;
    file.bytes = bytes;
}

void setTestHistoryFileUnreadable(const char* why) {
    file = MemoryHistoryFile();
    file.present = true;
    file.unreadable = why;
}

std::string testHistoryFileBytes() { return file.bytes; }

int openHistoryFile(const char* name, Text lines[], int limit, Text& problem) {
    file.open = false;
    if (name == nullptr) name = std::getenv("ZERAK_HISTORY");
    if (name == nullptr || name[0] == '\0') return 0;
    if (file.unreadable) {
        problem = historyProblem(name, file.unreadable);
        return -1;
    }
    int badLine = 0;
    const int count = checkHistoryLines(file.bytes, false, badLine);
    if (count < 0) {
        problem = historyLineProblem(name, badLine);
        return -1;
    }
    file.present = true;
    file.open = true;
    file.linesUnread = true;
    // Without an array the texts stay pending: the caller gets only their number, capped at limit,
    // and fetches them once through takeHistoryLines.
    if (!lines) return count < limit ? count : limit;
    return takeHistoryLines(lines, limit);
}

int takeHistoryLines(Text lines[], int limit) {
    if (!file.linesUnread) return 0;
    file.linesUnread = false;
    return lastHistoryTextsOf(file.bytes, false, lines, limit);
}

void appendHistoryLine(const Text& line) {
    if (!file.open) return;
    // An unfinished last line is cut before appending, so "a\nb" becomes "a\n". With no line end
    // at all, rfind gives npos, which plus one wraps to 0, and everything goes.
    if (!file.bytes.empty() && file.bytes.back() != '\n') file.bytes.erase(file.bytes.rfind('\n') + 1);
    file.bytes += historyLineOf(line);
}
