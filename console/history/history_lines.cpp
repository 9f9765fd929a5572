// A history file's bytes as lines and back: the check that a file is text,
// the torn last line left out, and the conversions between a line's UTF-8 and
// a text.
#include "console/history/history_lines.h"

#include "console/keys/cp437.h"

namespace {

// Whether the line is UTF-8 with no control character but Tab.
bool isTextLine(const char* bytes, size_t length) {
    Utf8Decoder decoder;
    bool inCharacter = false;
    for (size_t at = 0; at < length; ++at) {
        const unsigned char byte = static_cast<unsigned char>(bytes[at]);
        if (inCharacter) {
            Utf8Decoder::Step step = decoder.next(byte);
            if (step == Utf8Decoder::Step::Broken) return false;
            inCharacter = step == Utf8Decoder::Step::More;
            continue;
        }
        if (byte < 0x20 && byte != '\t') return false;
        if (byte >= 0x80) {
            if (!decoder.start(byte)) return false;
            inCharacter = true;
        }
    }
    return !inCharacter;
}

}  // namespace

bool splitHistoryLines(const std::string& bytes, bool fromMiddle, std::vector<std::string>& lines, int& badLine) {
    lines.clear();
    badLine = 0;
    size_t start = 0;
    if (fromMiddle) {
        size_t firstEnd = bytes.find('\n');
        start = firstEnd == std::string::npos ? bytes.size() : firstEnd + 1;
    }
    int lineNumber = 0;
    size_t ends = 0;
    for (size_t at = start; (at = bytes.find('\n', at)) != std::string::npos; ++at) ++ends;
    lines.reserve(ends);
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) break;  // torn: never finished
        ++lineNumber;
        size_t length = end - start;
        if (length > 0 && bytes[end - 1] == '\r') --length;
        lines.emplace_back(bytes, start, length);
        if (!isTextLine(lines.back().data(), lines.back().size())) {
            badLine = lineNumber;
            return false;
        }
        start = end + 1;
    }
    return true;
}

namespace {

// Each whole line of the bytes, its start and length (a carriage return
// before its end left out), in order, until visit returns false.
template <typename Visit>
void forEachHistoryLine(const std::string& bytes, bool fromMiddle, Visit visit) {
    size_t start = 0;
    if (fromMiddle) {
        size_t firstEnd = bytes.find('\n');
        start = firstEnd == std::string::npos ? bytes.size() : firstEnd + 1;
    }
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) break;  // torn: never finished
        size_t length = end - start;
        if (length > 0 && bytes[end - 1] == '\r') --length;
        if (!visit(start, length)) return;
        start = end + 1;
    }
}

}  // namespace

int checkHistoryLines(const std::string& bytes, bool fromMiddle, int& badLine) {
    // One pass over the bytes, the plain ones passed over at once: the start
    // waits for this check of a file of 10,000 lines.
    int count = 0;
    badLine = 0;
    forEachHistoryLine(bytes, fromMiddle, [&](size_t start, size_t length) {
        ++count;
        const unsigned char* line = reinterpret_cast<const unsigned char*>(bytes.data()) + start;
        size_t at = 0;
        while (at < length && line[at] >= 0x20 && line[at] < 0x80) ++at;
        if (at == length || isTextLine(bytes.data() + start + at, length - at)) return true;
        badLine = count;
        return false;
    });
    return badLine ? -1 : count;
}

int lastHistoryTextsOf(const std::string& bytes, bool fromMiddle, Text texts[], int limit) {
    int lines = 0;
    forEachHistoryLine(bytes, fromMiddle, [&lines](size_t, size_t) { return ++lines > 0; });
    int skip = lines > limit ? lines - limit : 0;
    int count = 0;
    forEachHistoryLine(bytes, fromMiddle, [&](size_t start, size_t length) {
        if (skip > 0) {
            --skip;
            return true;
        }
        if (textFromUtf8(bytes.data() + start, length, texts[count])) ++count;
        return count < limit;
    });
    return count;
}

bool textOfHistoryLine(const std::string& line, Text& text) {
    // Every character has its code in a text, so every checked line comes back.
    return textFromUtf8(line, text);
}

std::string historyLineOf(const Text& text) { return textToUtf8(text) + "\n"; }

Text historyLineProblem(const std::string& path, int badLine) {
    return historyProblem(path, "line " + std::to_string(badLine) + " is not text");
}

int lastHistoryTexts(const std::vector<std::string>& lines, Text texts[], int limit) {
    int count = 0;
    size_t first = lines.size() > static_cast<size_t>(limit) ? lines.size() - static_cast<size_t>(limit) : 0;
    for (size_t i = first; i < lines.size(); ++i)
        if (textOfHistoryLine(lines[i], texts[count])) ++count;
    return count;
}

std::string keptHistoryBytes(const std::vector<std::string>& lines, int limit) {
    std::string kept;
    size_t first = lines.size() > static_cast<size_t>(limit) ? lines.size() - static_cast<size_t>(limit) : 0;
    for (size_t i = first; i < lines.size(); ++i) kept += lines[i] + "\n";
    return kept;
}

Text historyProblem(const std::string& path, const std::string& why) {
    std::string message = "History file " + path + ": " + why + "; going on without it.";
    Text text;
    // A path that is no UTF-8 is shown byte for byte.
    if (!textFromUtf8(message, text)) text = Text(message);
    return text;
}
