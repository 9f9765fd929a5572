// What a command left unread on its terminal, read back once it has ended.
// Bytes written to the command's terminal reach its queue a moment later, so
// reads go on until a few of them, some milliseconds apart, find nothing;
// keys written long before the command ended are all there at the first read.
#include <string>

#include "console/run/run.h"
#include "console/system/system.h"

bool takeUnreadInput(bool keysWrittenLately, std::string& unread) {
    if (!openUnreadInput()) return false;
    int quietReadsNeeded = keysWrittenLately ? 3 : 1;
    long long pauseMs = keysWrittenLately ? 20 : 2;
    // The terminal's queue holds 4 KB: far more is no keys typed ahead.
    constexpr std::size_t readBackLimit = 65536;
    int quietReads = 0;
    while (quietReads < quietReadsNeeded) {
        char bytes[4096];
        std::size_t n = readUnreadInput(bytes, sizeof bytes);
        if (n > 0) {
            if (unread.size() < readBackLimit) unread.append(bytes, n);
            quietReads = 0;
        } else {
            ++quietReads;
            if (quietReads < quietReadsNeeded) sleepMilliseconds(pauseMs);
        }
    }
    return true;
}
