// The interpreter's report read back from its file once the interpreter has
// ended, and the folder a line ended in taken on as zerak's own, with the
// previous one for cd -. What the report means is read above (handback.cpp).
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/system/posix/command.h"
#include "console/system/system.h"

std::string readReport(int reportDescriptor) {
    // An environment of some megabytes, and more: beyond it nothing is whole.
    constexpr size_t reportLimit = 32u << 20;
    std::string report;
    char bytes[65536];
    ssize_t n;
    while (report.size() <= reportLimit &&
           (n = pread(reportDescriptor, bytes, sizeof bytes, static_cast<off_t>(report.size()))) > 0)
        report.append(bytes, static_cast<size_t>(n));
    if (report.size() > reportLimit) return std::string();
    return report;
}

void changeFolder(const std::string& folder, const std::string& previousFolder) {
    if (chdir(folder.c_str()) != 0) return;
    setenv("PWD", folder.c_str(), 1);
    if (previousFolder.empty()) unsetenv("OLDPWD");
    else setenv("OLDPWD", previousFolder.c_str(), 1);
}
