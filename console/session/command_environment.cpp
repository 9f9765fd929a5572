// The interpreter's environment for each start, from zerak's own and the
// session handed back (see command_environment.h).
#include "console/session/command_environment.h"

#include <cstring>

#include "zcmd/protocol.h"

namespace {

namespace protocol = zcmd::protocol;

// zerak's own to the interpreter, which each run gets afresh, and the size,
// which is the pseudo-terminal's and follows the window: a size from outside
// would only contradict it.
constexpr const char* setForEachRun[] = {
    "TERM", protocol::reportDescriptorVariable, protocol::startColumnVariable, protocol::aliasesVariable,
    "COLUMNS", "LINES",
};

// Whether NAME=value has a name the shell can hold: no line can have changed
// a variable of another name (bash's exported functions, BASH_FUNC_f%%), and
// the shell leaves it out of what it hands back.
bool hasShellName(const char* variable) {
    const char* c = variable;
    if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || *c == '_')) return false;
    for (++c; *c != '=' && *c != '\0'; ++c)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_'))
            return false;
    return *c == '=';
}

}  // namespace

bool namesVariable(const char* variable, const char* name) {
    while (*name != '\0' && *variable == *name) ++variable, ++name;
    return *name == '\0' && *variable == '=';
}

bool isOneRunVariable(const char* variable) {
    for (const char* name : protocol::oneRunVariables)
        if (namesVariable(variable, name)) return true;
    return false;
}

std::vector<std::string> commandEnvironment(const char* const* own, const InterpreterSession& session,
                                            const std::string& zeraksFolder, int startColumn) {
    std::vector<const char*> given;
    for (const char* const* entry = own; *entry; ++entry)
        if (!session.environmentKnown || isOneRunVariable(*entry) || !hasShellName(*entry)) given.push_back(*entry);
    if (session.environmentKnown)
        for (const std::string& variable : session.environment) given.push_back(variable.c_str());
    std::vector<std::string> variables;
    variables.reserve(given.size() + 4);
    const std::string& folder = zeraksFolder;
    bool pathSeen = false;
    for (const char* entry : given) {
        bool setAfresh = false;
        for (const char* name : setForEachRun) setAfresh = setAfresh || namesVariable(entry, name);
        if (setAfresh) continue;
        std::string variable = entry;
        if (namesVariable(entry, "PATH")) {
            pathSeen = true;
            std::string value = variable.substr(5);
            std::string padded = ":" + value + ":";
            if (!folder.empty() && padded.find(":" + folder + ":") == std::string::npos)
                variable += value.empty() ? folder : ":" + folder;
        }
        variables.push_back(variable);
    }
    if (!pathSeen && !folder.empty()) variables.push_back("PATH=/usr/local/bin:/usr/bin:/bin:" + folder);
    variables.push_back(std::string("TERM=") + commandTerminalType);
    variables.push_back(std::string(protocol::reportDescriptorVariable) + "=" +
                        std::to_string(protocol::reportDescriptor));
    // Where the command's output starts, so that zcmd keeps the folder it
    // prints to the rest of that row.
    variables.push_back(std::string(protocol::startColumnVariable) + "=" + std::to_string(startColumn));
    if (!session.aliasDefinitions.empty())
        variables.push_back(std::string(protocol::aliasesVariable) + "=" + session.aliasDefinitions);
    return variables;
}

bool sessionFitsStart(const char* const* own, const InterpreterSession& session, const StartLimits& limits) {
    // What every run adds, and the line.
    constexpr std::size_t roomKept = 65536;
    if (session.aliasDefinitions.size() + 16 >= limits.eachVariable) return false;
    std::size_t total = session.aliasDefinitions.size() + roomKept;
    for (const char* const* entry = own; *entry; ++entry)
        if (isOneRunVariable(*entry)) total += std::strlen(*entry) + 1 + limits.eachEntryCost;
    for (const std::string& variable : session.environment) {
        if (variable.size() + 1 > limits.eachVariable) return false;
        total += variable.size() + 1 + limits.eachEntryCost;
    }
    return total <= limits.total;
}
