// Folders read for completion on POSIX: a folder opened and stamped with its
// identity, size and times, its names read with each one's kind, the files
// of a PATH folder that can be run, and the thread the reading goes on.
// Which reading serves and when names are kept is console/completion/'s.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "console/system/system.h"

namespace {

// The LL factor makes the product 64 bits wide or more even where time_t is narrower; 2 s and 5 ns
// give 2000000005.
long long nanoseconds(const timespec& time) { return time.tv_sec * 1000000000LL + time.tv_nsec; }

// The type in the entry answers without a system call; only a link or an unknown type costs a
// stat. kindFromTarget is set here but never cleared, so one flag passed for a whole listing tells
// whether any entry needed that look.
bool isFolderEntry(int folder, const dirent* entry, bool& kindFromTarget) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    kindFromTarget = true;
    struct stat target;
    // Flag 0 follows links: a link to a folder counts as a folder, and a dangling one fails the
    // call and does not.
    return fstatat(folder, entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
}

bool isProgramEntry(int folder, const dirent* entry) {
    if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    struct stat target;
    // The regular-file test is needed because the execute bit on a folder means search permission.
    // AT_EACCESS asks for the effective user, as an exec would.
    return fstatat(folder, entry->d_name, &target, 0) == 0 && S_ISREG(target.st_mode) &&
           faccessat(folder, entry->d_name, X_OK, AT_EACCESS) == 0;
}

}  // namespace

// On success the descriptor stays open in folder.handle until readOpenFolder or closeOpenFolder
// takes it; on failure nothing is left open.
bool openFolder(const std::string& path, OpenFolder& folder) {
    folder = OpenFolder();
    const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status;
    // Taken from the descriptor, not the path, so the stamp describes the folder that was opened
    // even if the path is renamed meanwhile.
    if (descriptor < 0 || fstat(descriptor, &status) != 0) {
        if (descriptor >= 0) close(descriptor);
        return false;
    }
    folder.handle = descriptor;
    folder.stamp.device = status.st_dev;
    folder.stamp.node = status.st_ino;
    folder.stamp.size = status.st_size;
    folder.stamp.modifiedNs = nanoseconds(status.st_mtim);
    folder.stamp.changedNs = nanoseconds(status.st_ctim);
    folder.entriesHint = static_cast<long long>(status.st_nlink);
    return true;
}

void closeOpenFolder(OpenFolder& folder) {
    if (folder.handle >= 0) close(static_cast<int>(folder.handle));
    folder.handle = -1;
}

bool readOpenFolder(OpenFolder& folder, std::vector<FoundName>& names, FolderReading& reading) {
    // Read before the first name, so readAtNs is not later than the start of the listing.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    reading = FolderReading();
    reading.readAtNs = nanoseconds(now);
    const int descriptor = static_cast<int>(folder.handle);
    // Only a guess at the room needed: a hint of 12 reserves 12 more places, one of 2 or less
    // reserves 16.
    names.reserve(names.size() + static_cast<size_t>(folder.entriesHint > 2 ? folder.entriesHint : 16));
    // fdopendir owns the descriptor only when it succeeds; after a failure it must still be closed
    // here.
    DIR* listing = fdopendir(descriptor);
    if (!listing) {
        closeOpenFolder(folder);
        return false;
    }
    folder.handle = -1;  // closedir closes it
    while (const dirent* entry = readdir(listing))
        names.emplace_back(entry->d_name, isFolderEntry(descriptor, entry, reading.kindFromTarget));
    closedir(listing);
    return true;
}

bool readProgramNames(const std::string& path, std::vector<FoundName>& names) {
    DIR* folder = opendir(path.c_str());
    if (!folder) return false;
    const int descriptor = dirfd(folder);
    while (const dirent* entry = readdir(folder))
        if (isProgramEntry(descriptor, entry)) names.emplace_back(entry->d_name, false);
    closedir(folder);
    return true;
}

// The thread starts with every signal blocked, so that the signals keep
// going to the main thread's handlers.
bool startListingThread(std::function<void()> work) {
    // A new thread inherits its creator's mask, so the signals are blocked before it exists and
    // the old mask is put back afterwards, whether or not it started.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    bool started = true;
    try {
        // Detached, so nobody joins it: whatever work uses must outlive the caller or belong to
        // work.
        std::thread(std::move(work)).detach();
    } catch (...) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
}

// Joins without resolving "..": "src" in /home/a gives /home/a/src. Empty when the current folder
// cannot be told.
std::string absoluteFolderName(const std::string& folder) {
    if (!folder.empty() && folder[0] == '/') return folder;
    char current[PATH_MAX];
    if (!getcwd(current, sizeof current)) return std::string();
    return std::string(current) + "/" + folder;
}

std::string programSearchPath() {
    const char* path = std::getenv("PATH");
    return path ? path : "";
}

std::string homeFolderName() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}
