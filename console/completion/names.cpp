// The matches of a prefix among names found in a folder or on PATH: filtered,
// put in byte order (only the first ones asked for are sorted, so that a
// folder of 100,000 names costs one pass and a partial sort), counted, and the
// longest part that all share, cut at a character's end.
#include "console/completion/names.h"

#include <algorithm>

#include "console/history/history_lines.h"
#include "console/keys/cp437.h"

namespace {

bool startsWith(const std::string& name, const std::string& prefix) {
    return name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

// UTF-8 cut back to the end of its last whole character.
std::string wholeCharacters(const std::string& bytes) {
    size_t end = bytes.size();
    size_t start = end;
    while (start > 0 && (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80) --start;
    if (start > 0 && static_cast<unsigned char>(bytes[start - 1]) >= 0xC0) {
        unsigned char lead = static_cast<unsigned char>(bytes[start - 1]);
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (end - (start - 1) < length) return bytes.substr(0, start - 1);
    }
    return bytes;
}

}  // namespace

std::string systemName(const Text& text) { return textToUtf8(text); }

std::vector<std::string> searchPathFolders(const std::string& path, char separator) {
    std::vector<std::string> folders;
    size_t start = 0;
    for (;;) {
        size_t end = path.find(separator, start);
        std::string one = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!one.empty()) folders.push_back(one);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return folders;
}

void keepEachProgramOnce(std::vector<FoundName>& programs) {
    std::sort(programs.begin(), programs.end());
    programs.erase(std::unique(programs.begin(), programs.end()), programs.end());
}

NameLookup matchNames(const std::vector<FoundName>& found, const Text& prefix, Text names[], std::int16_t folders[],
                      int limit) {
    NameLookup result{namesFound, 0, Text()};
    const std::string wanted = systemName(prefix);
    const bool hiddenToo = !wanted.empty() && wanted[0] == '.';
    std::vector<const FoundName*> matches;
    std::string common;
    for (const FoundName& name : found) {
        if (!startsWith(name.first, wanted) || name.first == "." || name.first == "..") continue;
        if (!hiddenToo && !name.first.empty() && name.first[0] == '.') continue;
        Text text;
        if (!textOfHistoryLine(name.first, text)) continue;  // bytes that are no UTF-8: no text can hold them
        if (matches.empty()) {
            common = name.first;
        } else {
            size_t same = 0;
            while (same < common.size() && same < name.first.size() && common[same] == name.first[same]) ++same;
            common.resize(same);
        }
        matches.push_back(&name);
    }
    result.count = static_cast<int>(matches.size());
    auto byBytes = [](const FoundName* a, const FoundName* b) { return a->first < b->first; };
    size_t shown = std::min(matches.size(), static_cast<size_t>(limit));
    std::partial_sort(matches.begin(), matches.begin() + static_cast<long>(shown), matches.end(), byBytes);
    for (size_t i = 0; i < shown; ++i) {
        textOfHistoryLine(matches[i]->first, names[i]);
        folders[i] = matches[i]->second ? 1 : 0;
    }
    if (!matches.empty()) textOfHistoryLine(wholeCharacters(common), result.commonPart);
    return result;
}
