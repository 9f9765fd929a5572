// Names for completion, as the POSIX side and the in-memory one give them:
// the matches of a prefix among a list of names, their order, how many and
// the part they all share. Pure: no I/O.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/system/system.h"

// The names of found that begin with prefix (a name that begins with "."
// only when prefix does; never "." and ".."), into names and folders in
// byte order, at most limit of them; the count and the common part of all.
NameLookup matchNames(const std::vector<FoundName>& found, const Text& prefix, Text names[], std::int16_t folders[],
                      int limit);
// A text as the file system's bytes.
std::string systemName(const Text& text);
// The folders of a search path (PATH) in order, split at separator; an empty
// entry (the current folder) is left out.
std::vector<std::string> searchPathFolders(const std::string& path, char separator);
// Program names found in several folders of the search path, each once, in byte order.
void keepEachProgramOnce(std::vector<FoundName>& programs);
