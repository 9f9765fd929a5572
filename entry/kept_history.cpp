// The kept history that F7, F8, PgUp, PgDn and Ctrl-R search: the newest
// keptHistorySize lines, every line run and, with a history file, the file's
// last lines before them. A ring, so that a line more moves no other.
#include <vector>

#include "entry/entry.h"

namespace {

// Its room is taken when the first line comes and its texts made as lines
// come: ten thousand made before main, at every start, were a tenth of the
// time zerak took to its first prompt.
std::vector<Text> KeptHistory;
int keptFirst = 0;  // the ring's slot of the oldest line
int keptCount = 0;

}  // namespace

int keptLineCount() { return keptCount; }

// A line outside the kept ones is empty, as the slots not yet kept are: no
// caller reads past the ring's lines, whatever it asks.
const Text& keptLine(int index) {
    static const Text none;
    if (index < 1 || index > keptCount) return none;
    return KeptHistory[(keptFirst + index - 1) % keptHistorySize];
}

void keepLine(const Text& line) {
    if (keptCount == keptHistorySize) {
        KeptHistory[keptFirst] = line;
        keptFirst = (keptFirst + 1) % keptHistorySize;
    } else {
        // Until the ring is full its oldest line is in the first slot.
        if (KeptHistory.capacity() == 0) KeptHistory.reserve(keptHistorySize);
        KeptHistory.push_back(line);
        ++keptCount;
    }
}

void forgetKeptLines() {
    KeptHistory.clear();
    keptFirst = 0;
    keptCount = 0;
}
