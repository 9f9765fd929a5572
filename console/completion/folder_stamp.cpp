// When a folder's names may be kept (see folder_stamp.h).
#include "console/completion/folder_stamp.h"

namespace {

// A time exactly 100 ms before the reading, or later than it (a negative difference), counts as
// unsettled.
bool settledBefore(long long timeNs, long long readingNs) { return readingNs - timeNs > unsettledNanoseconds; }

}  // namespace

bool sameFolder(const FolderStamp& a, const FolderStamp& b) {
    return a.device == b.device && a.node == b.node && a.size == b.size && a.modifiedNs == b.modifiedNs &&
           a.changedNs == b.changedNs;
}

// What a link points to can change without touching this folder's stamp, so one kind taken from a
// target rules out keeping.
bool namesMayBeKept(const FolderStamp& stamp, const FolderReading& reading) {
    return !reading.kindFromTarget && settledBefore(stamp.modifiedNs, reading.readAtNs) &&
           settledBefore(stamp.changedNs, reading.readAtNs);
}
