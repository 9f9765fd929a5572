// What zerak tells the terminal needs a few facts of the system: the names
// the terminal goes by, this machine's name and zerak's own folder.
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/system/system.h"

namespace {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

HostNames hostNames() {
    HostNames names;
    names.term = environmentValue("TERM");
    names.tmux = environmentValue("TMUX");
    names.sty = environmentValue("STY");
    names.clipboard = environmentValue("ZERAK_CLIPBOARD");
    char machine[256] = "";
    if (gethostname(machine, sizeof machine - 1) == 0) names.machine = machine;
    return names;
}

std::string currentFolder() {
    char folder[PATH_MAX];
    return getcwd(folder, sizeof folder) ? std::string(folder) : std::string();
}
