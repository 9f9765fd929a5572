// Folders read for completion: each listing on a thread of its own, which the
// prompt waits for at most listingWaitMilliseconds, so that a folder on a
// slow or hung file system, or one of 100,000 names, never freezes typing. A
// listing that takes longer goes on, and the next look-up of the same folder
// waits for it again and takes it once done; a hung one stays hung on its
// thread, and past a few of those a look-up is refused at once.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/history/history_lines.h"
#include "console/completion/names.h"

namespace {

constexpr int listingWaitMilliseconds = 250;
constexpr int unfinishedListingLimit = 4;

struct Listing {
    std::vector<std::string> folders;  // read one after another (PATH's several)
    bool programsOnly = false;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool readable = false;
    std::vector<FoundName> names;
    std::chrono::steady_clock::time_point finishedAt;
};

// A slow listing's names serve the next look-up for this long after it ended.
constexpr std::chrono::seconds slowListingKept{10};

std::atomic<int> unfinishedListings{0};
// The listing that took too long, kept for the next look-up of its folders.
std::shared_ptr<Listing> slowListing;

bool isFolderEntry(int folder, const dirent* entry) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    struct stat target;
    return fstatat(folder, entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
}

bool isProgramEntry(int folder, const dirent* entry) {
    if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    struct stat target;
    return fstatat(folder, entry->d_name, &target, 0) == 0 && S_ISREG(target.st_mode) &&
           faccessat(folder, entry->d_name, X_OK, AT_EACCESS) == 0;
}

void readListing(std::shared_ptr<Listing> listing) {
    std::vector<FoundName> names;
    bool readable = false;
    for (const std::string& path : listing->folders) {
        DIR* folder = opendir(path.c_str());
        if (!folder) continue;
        readable = true;
        const int descriptor = dirfd(folder);
        while (const dirent* entry = readdir(folder)) {
            if (listing->programsOnly) {
                if (isProgramEntry(descriptor, entry)) names.emplace_back(entry->d_name, false);
            } else {
                names.emplace_back(entry->d_name, isFolderEntry(descriptor, entry));
            }
        }
        closedir(folder);
    }
    if (listing->programsOnly) keepEachProgramOnce(names);
    {
        std::lock_guard<std::mutex> hold(listing->lock);
        listing->names.swap(names);
        listing->readable = readable;
        listing->done = true;
        listing->finishedAt = std::chrono::steady_clock::now();
    }
    listing->finished.notify_all();
    --unfinishedListings;
}

// Starts the thread with every signal blocked, so that the signals keep
// going to the main thread's handlers.
bool startListing(const std::shared_ptr<Listing>& listing) {
    if (unfinishedListings.load() >= unfinishedListingLimit) return false;
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    ++unfinishedListings;
    bool started = true;
    try {
        std::thread(readListing, listing).detach();
    } catch (...) {
        --unfinishedListings;
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
}

NameLookup lookUp(const std::vector<std::string>& folders, bool programsOnly, const Text& prefix, Text names[],
                  std::int16_t isFolder[], int limit) {
    std::shared_ptr<Listing> listing;
    if (slowListing && slowListing->folders == folders && slowListing->programsOnly == programsOnly) {
        std::lock_guard<std::mutex> hold(slowListing->lock);
        if (!slowListing->done || std::chrono::steady_clock::now() - slowListing->finishedAt < slowListingKept)
            listing = slowListing;
    }
    if (!listing) {
        listing = std::make_shared<Listing>();
        listing->folders = folders;
        listing->programsOnly = programsOnly;
        if (!startListing(listing)) return {namesUnreadable, 0, Text()};
    }
    std::unique_lock<std::mutex> hold(listing->lock);
    if (!listing->finished.wait_for(hold, std::chrono::milliseconds(listingWaitMilliseconds),
                                    [&listing] { return listing->done; })) {
        slowListing = listing;
        return {namesStillComing, 0, Text()};
    }
    if (slowListing == listing) slowListing.reset();
    if (!listing->readable) return {namesUnreadable, 0, Text()};
    return matchNames(listing->names, prefix, names, isFolder, limit);
}

}  // namespace

NameLookup findNamesInFolder(const Text& folder, const Text& prefix, Text names[], std::int16_t folders[], int limit) {
    // Made absolute, so that a slow listing is never taken for the same
    // name in another current folder.
    std::string path = systemName(folder);
    if (path.empty() || path[0] != '/') {
        char current[PATH_MAX];
        if (!getcwd(current, sizeof current)) return {namesUnreadable, 0, Text()};
        path = std::string(current) + "/" + path;
    }
    return lookUp({path}, false, prefix, names, folders, limit);
}

NameLookup findProgramsOnPath(const Text& prefix, Text names[], std::int16_t folders[], int limit) {
    const char* path = std::getenv("PATH");
    return lookUp(searchPathFolders(path ? path : "", ':'), true, prefix, names, folders, limit);
}

Text homeFolder() {
    const char* home = std::getenv("HOME");
    Text text;
    if (!home || !textOfHistoryLine(home, text)) text.clear();
    return text;
}
