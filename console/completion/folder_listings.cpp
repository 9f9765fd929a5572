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
// Portable: the backend opens and reads a folder, tells its stamp and starts
// the thread (system.h); which listing serves, and when names may be kept,
// is decided here.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/history/history_lines.h"
#include "console/completion/folder_stamp.h"
#include "console/completion/names.h"
#include "console/system/system.h"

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
    OpenFolder folder;
    if (!openFolder(listing->folders[0], folder)) {
        finishListing(listing, std::make_shared<std::vector<FoundName>>(), false, FolderStamp(), false);
        return;
    }
    const FolderStamp stamp = folder.stamp;
    const std::shared_ptr<Listing>& previous = listing->previous;
    if (previous && previous->keepable && sameFolder(previous->stamp, stamp)) {
        closeOpenFolder(folder);
        finishListing(listing, previous->names, true, stamp, true);
        return;
    }
    auto names = std::make_shared<std::vector<FoundName>>();
    FolderReading reading;
    if (!readOpenFolder(folder, *names, reading)) {
        finishListing(listing, names, false, stamp, false);
        return;
    }
    finishListing(listing, names, true, stamp, namesMayBeKept(stamp, reading));
}

void readListing(std::shared_ptr<Listing> listing) {
    if (!listing->programsOnly && listing->folders.size() == 1) {
        readOneFolder(listing);
        return;
    }
    auto names = std::make_shared<std::vector<FoundName>>();
    bool readable = false;
    for (const std::string& path : listing->folders) {
        if (listing->programsOnly) {
            readable = readProgramNames(path, *names) || readable;
            continue;
        }
        OpenFolder folder;
        FolderReading reading;
        if (openFolder(path, folder)) readable = readOpenFolder(folder, *names, reading) || readable;
    }
    if (listing->programsOnly) keepEachProgramOnce(*names);
    finishListing(listing, names, readable, FolderStamp(), false);
}

bool startListing(const std::shared_ptr<Listing>& listing) {
    if (unfinishedListings.load() >= unfinishedListingLimit) return false;
    ++unfinishedListings;
    if (startListingThread([listing] { readListing(listing); })) return true;
    --unfinishedListings;
    return false;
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

std::string absoluteFolder(const Text& folder) { return absoluteFolderName(systemName(folder)); }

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
    return lookUp(searchPathFolders(programSearchPath(), searchPathSeparator), true, prefix, names, folders, limit);
}

Text homeFolder() {
    const std::string home = homeFolderName();
    Text text;
    if (home.empty() || !textOfHistoryLine(home, text)) text.clear();
    return text;
}
