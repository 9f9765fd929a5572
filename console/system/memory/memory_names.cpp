// Names for completion in the in-memory console: folders and PATH's programs
// set by the tests, matched as the POSIX side matches them.
#include <map>
#include <set>

#include "console/completion/names.h"
#include "console/system/memory/memory_console.h"

namespace {

std::map<std::string, std::vector<FoundName>> testFolders;
std::vector<FoundName> testPrograms;
std::set<std::string> slowFolders;

}  // namespace

void setTestFolder(const std::string& folder, const std::vector<std::pair<std::string, bool>>& names) {
    testFolders[folder] = names;
}

void setTestPrograms(const std::vector<std::string>& names) {
    testPrograms.clear();
    for (const std::string& name : names) testPrograms.emplace_back(name, false);
}

void setTestSlowFolder(const std::string& folder) { slowFolders.insert(folder); }

void forgetTestFolders() {
    testFolders.clear();
    testPrograms.clear();
    slowFolders.clear();
}

NameLookup findNamesInFolder(const Text& folder, const Text& prefix, Text names[], std::int16_t folders[], int limit) {
    const std::string path = folder.empty() ? "." : systemName(folder);
    if (slowFolders.count(path)) return {namesStillComing, 0, Text()};
    auto found = testFolders.find(path);
    if (found == testFolders.end()) return {namesUnreadable, 0, Text()};
    return matchNames(found->second, prefix, names, folders, limit);
}

NameLookup findProgramsOnPath(const Text& prefix, Text names[], std::int16_t folders[], int limit) {
    return matchNames(testPrograms, prefix, names, folders, limit);
}

void readCurrentFolderAhead() {}

Text homeFolder() { return "/home/user"; }
