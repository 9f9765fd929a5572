// What zerak may know of its bundled zcmd without starting it: whether
// COMSPEC names that very program, and the folder its bare "cd" prints.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "console/system/posix/posix.h"
#include "console/system/system.h"

namespace {

std::string resolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

bool isBundledInterpreter(const std::string& interpreter) {
    static const std::string bundled = [] {
        std::string path = executablePath();
        size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : resolvedPath(path.substr(0, slash + 1) + "zcmd");
    }();
    if (bundled.empty() || interpreter.find('/') == std::string::npos) return false;
    return resolvedPath(interpreter) == bundled;
}

// zcmd prints $PWD while it names the current folder (it keeps the names of
// the links the user went through); any other case is left to zcmd itself.
bool folderAsCdPrintsIt(std::string& folder) {
    const char* logical = getenv("PWD");
    if (!logical || logical[0] != '/') return false;
    struct stat here{}, there{};
    if (stat(".", &here) != 0 || stat(logical, &there) != 0) return false;
    if (here.st_dev != there.st_dev || here.st_ino != there.st_ino) return false;
    folder = logical;
    return true;
}
