// Folders read for completion: each listing on a thread of its own, which the
// prompt waits for at most listingWaitMilliseconds, so that a folder on a
// slow or hung file system, or one of 100,000 names, never freezes typing. A
// listing that takes longer goes on, and the next look-up of the same folder
// waits for it again and takes it once done; a hung one stays hung on its
// thread, and past a few of those a look-up is refused at once.
// A folder's names are kept after they are read, with the folder's identity
// and times; the next look-up there looks at the folder again (on its thread)
// and reads it afresh only when it has changed, so Tab again in a folder of
// 100,000 names does not read them again, and never shows names that have
// gone. The current folder is read ahead when the prompt first shows in it.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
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

// What says that a folder is as it was: any change of its names changes its
// modification time (and its change time, and often its size).
struct FolderStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
};

bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool sameFolder(const FolderStamp& a, const FolderStamp& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified == b.modified &&
           a.changed == b.changed;
}

// A file system stamps times from a clock that may lag the real one by a
// tick or two: a folder changed this close to the reading of it could change
// again within the same stamp, so its names are not kept.
constexpr long long unsettledNanoseconds = 100 * 1000 * 1000LL;

bool settledBefore(const timespec& time, const timespec& reading) {
    long long gap = (reading.tv_sec - time.tv_sec) * 1000000000LL + (reading.tv_nsec - time.tv_nsec);
    return gap > unsettledNanoseconds;
}

struct Listing {
    std::vector<std::string> folders;  // read one after another (PATH's several)
    bool programsOnly = false;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool readable = false;
    std::shared_ptr<const std::vector<FoundName>> names;
    std::chrono::steady_clock::time_point finishedAt;
    // One folder's listing: the folder as it was read, whether its names may
    // serve a later look-up (the folder unchanged since, settled when read,
    // and every name's kind from the folder itself, none from what a link
    // points to), and the kept listing it is checked against.
    FolderStamp stamp;
    bool keepable = false;
    std::shared_ptr<Listing> previous;
};

// A slow listing's names serve the next look-up for this long after it ended.
constexpr std::chrono::seconds slowListingKept{10};

std::atomic<int> unfinishedListings{0};
// The listing that took too long, kept for the next look-up of its folders.
std::shared_ptr<Listing> slowListing;
// The last one folder's listing that may serve again, and the one read ahead.
std::shared_ptr<Listing> keptListing;
std::shared_ptr<Listing> aheadListing;
std::string aheadFolder;  // the folder last read ahead

bool isFolderEntry(int folder, const dirent* entry, bool& kindLooked) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    kindLooked = true;  // a link's target can change with no change to this folder
    struct stat target;
    return fstatat(folder, entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
}

bool isProgramEntry(int folder, const dirent* entry) {
    if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    struct stat target;
    return fstatat(folder, entry->d_name, &target, 0) == 0 && S_ISREG(target.st_mode) &&
           faccessat(folder, entry->d_name, X_OK, AT_EACCESS) == 0;
}

void finishListing(const std::shared_ptr<Listing>& listing, std::shared_ptr<const std::vector<FoundName>> names,
                   bool readable, const FolderStamp& stamp, bool keepable) {
    {
        std::lock_guard<std::mutex> hold(listing->lock);
        listing->names = std::move(names);
        listing->readable = readable;
        listing->stamp = stamp;
        listing->keepable = keepable;
        listing->previous.reset();
        listing->done = true;
        listing->finishedAt = std::chrono::steady_clock::now();
    }
    listing->finished.notify_all();
    --unfinishedListings;
}

// One folder: its stamp first, so that a change during the reading shows as
// a change the next time; the kept names when the folder is as they were.
void readOneFolder(const std::shared_ptr<Listing>& listing) {
    FolderStamp stamp;
    const int descriptor = open(listing->folders[0].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0) {
        if (descriptor >= 0) close(descriptor);
        finishListing(listing, std::make_shared<std::vector<FoundName>>(), false, stamp, false);
        return;
    }
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modified = status.st_mtim;
    stamp.changed = status.st_ctim;
    const std::shared_ptr<Listing>& previous = listing->previous;
    if (previous && previous->keepable && sameFolder(previous->stamp, stamp)) {
        close(descriptor);
        finishListing(listing, previous->names, true, stamp, true);
        return;
    }
    timespec reading{};
    clock_gettime(CLOCK_REALTIME, &reading);
    auto names = std::make_shared<std::vector<FoundName>>();
    names->reserve(static_cast<size_t>(status.st_nlink > 2 ? status.st_nlink : 16));
    bool kindLooked = false;
    DIR* folder = fdopendir(descriptor);
    if (!folder) {
        close(descriptor);
        finishListing(listing, names, false, stamp, false);
        return;
    }
    while (const dirent* entry = readdir(folder))
        names->emplace_back(entry->d_name, isFolderEntry(descriptor, entry, kindLooked));
    closedir(folder);
    bool keepable = !kindLooked && settledBefore(stamp.modified, reading) && settledBefore(stamp.changed, reading);
    finishListing(listing, names, true, stamp, keepable);
}

void readListing(std::shared_ptr<Listing> listing) {
    if (!listing->programsOnly && listing->folders.size() == 1) {
        readOneFolder(listing);
        return;
    }
    auto names = std::make_shared<std::vector<FoundName>>();
    bool readable = false;
    for (const std::string& path : listing->folders) {
        DIR* folder = opendir(path.c_str());
        if (!folder) continue;
        readable = true;
        const int descriptor = dirfd(folder);
        while (const dirent* entry = readdir(folder)) {
            if (listing->programsOnly) {
                if (isProgramEntry(descriptor, entry)) names->emplace_back(entry->d_name, false);
            } else {
                bool kindLooked = false;
                names->emplace_back(entry->d_name, isFolderEntry(descriptor, entry, kindLooked));
            }
        }
        closedir(folder);
    }
    if (listing->programsOnly) keepEachProgramOnce(*names);
    finishListing(listing, names, readable, FolderStamp(), false);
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

bool sameRequest(const std::shared_ptr<Listing>& listing, const std::vector<std::string>& folders, bool programsOnly) {
    return listing && listing->folders == folders && listing->programsOnly == programsOnly;
}

// A finished listing that may serve a look-up of these folders once they
// are found unchanged.
std::shared_ptr<Listing> keptFor(const std::vector<std::string>& folders, bool programsOnly) {
    if (programsOnly || folders.size() != 1) return nullptr;
    for (const std::shared_ptr<Listing>& candidate : {aheadListing, keptListing, slowListing}) {
        if (!sameRequest(candidate, folders, programsOnly)) continue;
        std::lock_guard<std::mutex> hold(candidate->lock);
        if (candidate->done && candidate->keepable) return candidate;
    }
    return nullptr;
}

std::shared_ptr<Listing> newListing(const std::vector<std::string>& folders, bool programsOnly) {
    auto listing = std::make_shared<Listing>();
    listing->folders = folders;
    listing->programsOnly = programsOnly;
    listing->previous = keptFor(folders, programsOnly);
    if (!startListing(listing)) return nullptr;
    return listing;
}

bool waitFor(const std::shared_ptr<Listing>& listing) {
    std::unique_lock<std::mutex> hold(listing->lock);
    return listing->finished.wait_for(hold, std::chrono::milliseconds(listingWaitMilliseconds),
                                      [&listing] { return listing->done; });
}

NameLookup lookUp(const std::vector<std::string>& folders, bool programsOnly, const Text& prefix, Text names[],
                  std::int16_t isFolder[], int limit) {
    // A read ahead of this folder still under way is waited for first, and
    // then checked against the folder like any kept listing.
    if (sameRequest(aheadListing, folders, programsOnly) && !waitFor(aheadListing)) {
        slowListing = aheadListing;
        return {namesStillComing, 0, Text()};
    }
    std::shared_ptr<Listing> listing;
    if (sameRequest(slowListing, folders, programsOnly)) {
        std::lock_guard<std::mutex> hold(slowListing->lock);
        // Finished and keepable, it is checked against the folder like a kept one.
        bool recent = std::chrono::steady_clock::now() - slowListing->finishedAt < slowListingKept;
        if (!slowListing->done || (recent && !slowListing->keepable)) listing = slowListing;
    }
    if (!listing) {
        listing = newListing(folders, programsOnly);
        if (!listing) return {namesUnreadable, 0, Text()};
    }
    if (!waitFor(listing)) {
        slowListing = listing;
        return {namesStillComing, 0, Text()};
    }
    if (slowListing == listing) slowListing.reset();
    std::lock_guard<std::mutex> hold(listing->lock);
    if (listing->keepable) keptListing = listing;
    if (!listing->readable) return {namesUnreadable, 0, Text()};
    return matchNames(*listing->names, prefix, names, isFolder, limit);
}

std::string absoluteFolder(const Text& folder) {
    std::string path = systemName(folder);
    if (path.empty() || path[0] != '/') {
        char current[PATH_MAX];
        if (!getcwd(current, sizeof current)) return std::string();
        path = std::string(current) + "/" + path;
    }
    return path;
}

}  // namespace

NameLookup findNamesInFolder(const Text& folder, const Text& prefix, Text names[], std::int16_t folders[], int limit) {
    // Made absolute, so that a slow listing is never taken for the same
    // name in another current folder.
    std::string path = absoluteFolder(folder);
    if (path.empty()) return {namesUnreadable, 0, Text()};
    return lookUp({path}, false, prefix, names, folders, limit);
}

void readCurrentFolderAhead() {
    std::string path = absoluteFolder(Text());
    if (path.empty() || path == aheadFolder) return;
    aheadFolder = path;
    aheadListing = newListing({path}, false);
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
