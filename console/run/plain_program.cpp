// The program a plain line names, started in zcmd's place (see plain_program.h).
#include "console/run/plain_program.h"

#include <cstring>

#include "console/session/command_environment.h"
#include "console/system/system.h"
#include "zcmd/plain_line.h"
#include "zcmd/protocol.h"

namespace {

namespace plain_line = zcmd::plain_line;

// The value of the variable in an environment, as zcmd reads its own: the
// first entry of that name.
const char* valueIn(const std::vector<std::string>& environment, const char* name) {
    for (const std::string& entry : environment)
        if (namesVariable(entry.c_str(), name)) return entry.c_str() + std::strlen(name) + 1;
    return nullptr;
}

struct SystemFiles {
    int canExecute(const char* path) const { return canRunFile(path) ? 0 : -1; }
    bool isRegular(const char* path) const { return isRegularFile(path); }
};

}  // namespace

bool findPlainProgram(const std::string& line, const std::vector<std::string>& environment, std::string& program,
                      std::vector<std::string>& words) {
    // What zcmd answers itself, and what only it knows how to tell.
    if (plain_line::isBareCd(line.c_str()) || plain_line::isWayOutLine(line.c_str()) ||
        line.size() + 1 > plain_line::lineLimit)
        return false;
    std::vector<char> copy(line.size() + 1);
    char* split[plain_line::wordLimit + 1];
    static char found[plain_line::pathLimit];
    if (!plain_line::plainProgram(line.c_str(), valueIn(environment, "PATH"),
                                  valueIn(environment, zcmd::protocol::aliasesVariable),
                                  zcmd::protocol::aliasDefinitionStart, copy.data(), copy.size(), split, found,
                                  SystemFiles()))
        return false;
    program = found;
    words.clear();
    for (char** word = split; *word; ++word) words.emplace_back(*word);
    return true;
}
