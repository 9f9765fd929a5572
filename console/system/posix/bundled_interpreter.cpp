// What zerak may know of its bundled zcmd without starting it: whether
// COMSPEC names that very program, and the folder its bare "cd" prints.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Told once for each COMSPEC, as its file is looked up once (command_start.cpp).
    static std::string lastInterpreter;
    static bool lastIsBundled = false;
    if (interpreter != lastInterpreter) {
        lastInterpreter = interpreter;
        lastIsBundled = resolvedPath(interpreter) == bundled;
    }
    return lastIsBundled;
}

// zcmd prints $PWD while it names the current folder (it keeps the names of
// the links the user went through), else the folder's name as the system
// gives it; a removed folder or a name the system cannot give is left to zcmd.
// $PWD is zerak's own: zcmd is given it as it stands.
bool folderAsCdPrintsIt(std::string& folder) {
    const char* logical = getenv("PWD");
    if (logical && logical[0] == '/') {
        struct stat here{}, there{};
        if (stat(".", &here) == 0 && stat(logical, &there) == 0 && here.st_dev == there.st_dev &&
            here.st_ino == there.st_ino) {
            folder = logical;
            return true;
        }
    }
    char physical[4096];  // zcmd's own limit
    if (!getcwd(physical, sizeof physical) || physical[0] != '/') return false;
    folder = physical;
    return true;
}
