// The folder hand-back: zcmd reports the folder it finished in on a pipe, and
// zerak takes it on as its own current folder, with the previous one for cd -.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/system/posix/command.h"
#include "zcmd/protocol.h"

namespace protocol = zcmd::protocol;

// The report is the folder (with the line feed pwd ends it with) and the
// previous folder ($OLDPWD, may be empty), each ended by a null. A name holds
// any byte but the null, so only a report of exactly that shape is whole;
// anything else (cut short, or from something else) changes nothing.
void takeOnFolder(int reportDescriptor) {
    constexpr size_t reportLimit = 16384;  // two names of the longest a path can be, and more
    std::string report;
    char bytes[4096];
    ssize_t n;
    while (report.size() <= reportLimit && (n = read(reportDescriptor, bytes, sizeof bytes)) > 0)
        report.append(bytes, static_cast<size_t>(n));
    if (report.size() > reportLimit || report.empty() || report.back() != protocol::sectionEnd) return;
    size_t folderEnd = report.find(protocol::sectionEnd);
    if (report.find(protocol::sectionEnd, folderEnd + 1) != report.size() - 1) return;
    static_assert(protocol::folderSections == 2, "the folder and the previous one");
    if (folderEnd < 2 || report[0] != '/' || report[folderEnd - 1] != '\n') return;
    std::string folder = report.substr(0, folderEnd - 1);
    std::string previous = report.substr(folderEnd + 1, report.size() - folderEnd - 2);
    if (chdir(folder.c_str()) != 0) return;
    setenv("PWD", folder.c_str(), 1);
    if (previous.empty()) unsetenv("OLDPWD");
    else setenv("OLDPWD", previous.c_str(), 1);
}
