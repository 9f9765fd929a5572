// The interpreter's report read back from its file once the interpreter has
// ended, what a start can take, and the folder a line ended in taken on as zerak's own, with the
// previous one for cd -. What the report means is read above (handback.cpp).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/system/posix/command.h"
#include "console/system/system.h"

std::string readReport(int reportDescriptor) {
    // An environment of some megabytes, and more: beyond it nothing is whole.
    constexpr off_t reportLimit = 32 << 20;
    struct stat file{};
    if (fstat(reportDescriptor, &file) != 0 || file.st_size <= 0 || file.st_size > reportLimit) return std::string();
    std::string report(static_cast<size_t>(file.st_size), '\0');
    size_t got = 0;
    ssize_t n;
    while (got < report.size() &&
           (n = pread(reportDescriptor, report.data() + got, report.size() - got, static_cast<off_t>(got))) > 0)
        got += static_cast<size_t>(n);
    report.resize(got);
    return report;
}

// The kernel takes at most _SC_ARG_MAX bytes of arguments, environment and
// their pointers for a start, and no more than 32 pages in one of them (on
// Linux; elsewhere the total is the only limit).
StartLimits startLimits() {
    StartLimits limits;
#ifdef __linux__
    limits.eachVariable = 32 * static_cast<size_t>(sysconf(_SC_PAGESIZE));
#else
    limits.eachVariable = SIZE_MAX;
#endif
    long argumentLimit = sysconf(_SC_ARG_MAX);
    limits.total = argumentLimit > 0 ? static_cast<size_t>(argumentLimit) : 131072;
    limits.eachEntryCost = sizeof(char*);
    return limits;
}

void changeFolder(const std::string& folder, const std::string& previousFolder) {
    if (chdir(folder.c_str()) != 0) return;
    setenv("PWD", folder.c_str(), 1);
    if (previousFolder.empty()) unsetenv("OLDPWD");
    else setenv("OLDPWD", previousFolder.c_str(), 1);
}
