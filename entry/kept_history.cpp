// The kept history that F7, F8, PgUp, PgDn and Ctrl-R search: the newest
// keptHistorySize lines, every line run and, with a history file, the file's
// last lines before them. A ring, so that a line more moves no other.
#include "entry/entry.h"

namespace {

Text KeptHistory[keptHistorySize];
int keptFirst = 0;  // the ring's slot of the oldest line
int keptCount = 0;

}  // namespace

int keptLineCount() { return keptCount; }

const Text& keptLine(int index) { return KeptHistory[(keptFirst + index - 1) % keptHistorySize]; }

void keepLine(const Text& line) {
    if (keptCount == keptHistorySize) {
        KeptHistory[keptFirst] = line;
        keptFirst = (keptFirst + 1) % keptHistorySize;
    } else {
        KeptHistory[(keptFirst + keptCount) % keptHistorySize] = line;
        ++keptCount;
    }
}

void forgetKeptLines() {
    for (int i = 0; i < keptCount; ++i) KeptHistory[(keptFirst + i) % keptHistorySize].clear();
    keptFirst = 0;
    keptCount = 0;
}
