// Names for completion in the in-memory console: folders and PATH's programs
// set by the tests, matched as the POSIX side matches them; the files that
// may be run, for finding a plain line's program.
#include <map>
#include <set>

#include "console/completion/names.h"
#include "console/system/memory/memory_console.h"

namespace {

// Holds the folders, programs and runnable files that tests set, and answers completion and
// program lookups from them with no file system behind it. Folder and program lookups both end in
// matchNames, which filters by prefix and fills the caller's arrays. The tables are shared by the
// whole test program and keep their contents until replaced or until forgetTestFolders empties
// them.
std::map<std::string, std::vector<FoundName>> testFolders;
std::vector<FoundName> testPrograms;
std::set<std::string> slowFolders;
std::set<std::string> runnableFiles;

}  // namespace

void setTestFolder(const std::string& folder, const std::vector<std::pair<std::string, bool>>& names) {
    testFolders[folder] = names;
}

void setTestPrograms(const std::vector<std::string>& names) {
    testPrograms.clear();
    for (const std::string& name : names) testPrograms.emplace_back(name, false);
}

void setTestRunnableFiles(const std::vector<std::string>& paths) { runnableFiles = {paths.begin(), paths.end()}; }

// Paths compare as exact text, so a file is found only under the spelling the test gave.
bool canRunFile(const char* path) { return runnableFiles.count(path) != 0; }

bool isRegularFile(const char* path) { return runnableFiles.count(path) != 0; }

void setTestSlowFolder(const std::string& folder) { slowFolders.insert(folder); }

void forgetTestFolders() {
    testFolders.clear();
    testPrograms.clear();
    slowFolders.clear();
    runnableFiles.clear();
}

NameLookup findNamesInFolder(const Text& folder, const Text& prefix, Text names[], std::int16_t folders[], int limit) {
    const std::string path = folder.empty() ? "." : systemName(folder);
    // Slowness is looked up first, so a folder that is both slow and set still reports its names
    // as coming.
    if (slowFolders.count(path)) return {namesStillComing, 0, Text()};
    auto found = testFolders.find(path);
    // A folder never set is unreadable, unlike one set with no names, which goes on to matchNames.
    if (found == testFolders.end()) return {namesUnreadable, 0, Text()};
    return matchNames(found->second, prefix, names, folders, limit);
}

NameLookup findProgramsOnPath(const Text& prefix, Text names[], std::int16_t folders[], int limit) {
    return matchNames(testPrograms, prefix, names, folders, limit);
}

void readCurrentFolderAhead() {}

Text homeFolder() { return "/home/user"; }
