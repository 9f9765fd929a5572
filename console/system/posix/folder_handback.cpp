// The folder hand-back: zcmd reports the folder it finished in on a pipe, and
// zerak takes it on as its own current folder, with the previous one for cd -.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/system/posix/command.h"

// zcmd reports the folder the line finished in as the folder, a line feed and
// a null, then the previous folder ($OLDPWD, may be empty) and a null. A name
// holds any byte but the null, so only a report of exactly that shape is
// whole; anything else (cut short, or from something else) changes nothing.
void takeOnFolder(int reportDescriptor) {
    constexpr size_t reportLimit = 16384;  // two names of the longest a path can be, and more
    std::string report;
    char bytes[4096];
    ssize_t n;
    while (report.size() <= reportLimit && (n = read(reportDescriptor, bytes, sizeof bytes)) > 0)
        report.append(bytes, static_cast<size_t>(n));
    size_t folderEnd = report.find('\0');
    if (report.size() > reportLimit || folderEnd == std::string::npos || report.back() != '\0' ||
        report.find('\0', folderEnd + 1) != report.size() - 1)
        return;
    if (folderEnd < 2 || report[0] != '/' || report[folderEnd - 1] != '\n') return;
    std::string folder = report.substr(0, folderEnd - 1);
    std::string previous = report.substr(folderEnd + 1, report.size() - folderEnd - 2);
    if (chdir(folder.c_str()) != 0) return;
    setenv("PWD", folder.c_str(), 1);
    if (previous.empty()) unsetenv("OLDPWD");
    else setenv("OLDPWD", previous.c_str(), 1);
}
