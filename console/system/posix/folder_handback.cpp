// The folder hand-back: zcmd reports the folder it finished in on a pipe, and
// zerak takes it on as its own current folder.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/system/posix/command.h"

void takeOnFolder(int reportDescriptor) {
    std::string report;
    char bytes[4096];
    ssize_t n;
    while ((n = read(reportDescriptor, bytes, sizeof bytes)) > 0) report.append(bytes, static_cast<size_t>(n));
    while (!report.empty() && report.back() == '\n') report.pop_back();
    size_t lineStart = report.rfind('\n');
    std::string folder = lineStart == std::string::npos ? report : report.substr(lineStart + 1);
    if (folder.empty() || folder[0] != '/') return;
    if (chdir(folder.c_str()) == 0) setenv("PWD", folder.c_str(), 1);
}
