// Reading the interpreter's report: the framing (every section ended, their
// number exact), the folder, and the state zcmd adds: the file mode mask,
// the exported variables ("export -p") and the aliases ("alias"), each line
// read as the shell would read it back, or the report is not taken at all.
#include "console/session/handback.h"

#include <cstring>
#include <string_view>

#include "console/session/shell_words.h"
#include "zcmd/protocol.h"

namespace protocol = zcmd::protocol;

namespace {

// The mask as umask prints it: octal digits and a line feed (bash: none).
bool readFileMask(std::string_view text, int& mask) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (text.empty() || text.size() > 4) return false;
    mask = 0;
    for (char c : text) {
        if (c < '0' || c > '7') return false;
        mask = mask * 8 + (c - '0');
    }
    return mask <= 0777;
}

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// A name as the shells print it ahead of "=": no blank, quote, or line feed.
bool readName(const std::string& text, std::size_t& at, std::string& name) {
    std::size_t start = at;
    while (at < text.size() && text[at] != '=' && text[at] != '\n') {
        char c = text[at];
        if (c == ' ' || c == '\t' || c == '\'' || c == '"' || c == '\\' || c == '$' || c == '`') return false;
        ++at;
    }
    name.assign(text, start, at - start);
    return !name.empty();
}

// NAME=WORD lines, each after an optional lead ("export ", "alias "); a
// line of a NAME alone (exported, but with no value) gives nothing.
template <typename Take>
bool readAssignments(const std::string& text, std::string_view lead, Take take) {
    std::size_t at = 0;
    std::string name, value;
    while (at < text.size()) {
        if (startsWith(std::string_view(text).substr(at), lead)) at += lead.size();
        if (!readName(text, at, name)) return false;
        if (at < text.size() && text[at] == '=') {
            ++at;
            if (!readShellWord(text, at, value)) return false;
            if (at < text.size() && text[at] != '\n') return false;
            take(name, value);
        }
        if (at < text.size()) ++at;  // the line feed
    }
    return true;
}

}  // namespace

bool belongsToOneRun(const std::string& variable) {
    std::string_view name = std::string_view(variable).substr(0, variable.find('='));
    for (const char* oneRun : protocol::oneRunVariables)
        if (name == oneRun) return true;
    return startsWith(name, protocol::scriptVariablePrefix);
}

bool readHandedBack(const std::string& report, HandedBack& back) {
    back = HandedBack();
    if (report.empty() || report.back() != protocol::sectionEnd) return false;
    std::vector<std::string> sections;
    for (std::size_t start = 0; start < report.size();) {
        std::size_t end = report.find(protocol::sectionEnd, start);
        sections.emplace_back(report, start, end - start);
        start = end + 1;
    }
    if (sections.size() != protocol::folderSections && sections.size() != protocol::stateSections) return false;
    const std::string& folder = sections[0];
    if (folder.size() >= 2 && folder[0] == '/' && folder.back() == '\n') {
        back.hasFolder = true;
        back.folder = folder.substr(0, folder.size() - 1);
        back.previousFolder = sections[1];
    }
    if (sections.size() == protocol::folderSections) return true;
    bool read = sections[2] == protocol::stateMark && readFileMask(sections[3], back.fileMask);
    read = read && readAssignments(sections[4], "export ", [&](const std::string& name, const std::string& value) {
        std::string variable = name + "=" + value;
        if (!belongsToOneRun(variable)) back.environment.push_back(std::move(variable));
    });
    read = read && readAssignments(sections[5], "alias ", [&](const std::string& name, const std::string& value) {
        // singleQuoted's own opening quote is the one the definition's start ends with.
        back.aliasDefinitions += protocol::aliasDefinitionStart + singleQuoted(name + "=" + value).substr(1) + "\n";
    });
    if (!read) {
        back = HandedBack();
        return false;
    }
    back.hasState = true;
    return true;
}
