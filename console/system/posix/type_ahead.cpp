// Keys typed ahead and left unread by a command: read back from its
// pseudo-terminal's queue into the key decoder once it has ended.
#include <fcntl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "console/core.h"
#include "console/system/posix/command.h"
#include "console/system/system.h"

// Keys the command left unread are still in the pseudo-terminal's queue; with
// the line discipline made non-canonical they can be read back. Bytes written
// to the pseudo-terminal reach that queue a moment later, so reads go on until
// a few of them, some milliseconds apart, find nothing; keys written long
// before the command ended are all there at the first read.
void recoverTypeAhead(int slaveDescriptor, long long lastKeysWritten) {
    struct termios modes{};
    if (tcgetattr(slaveDescriptor, &modes) != 0) return;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    if (tcsetattr(slaveDescriptor, TCSANOW, &modes) != 0) return;
    int flags = fcntl(slaveDescriptor, F_GETFL);
    fcntl(slaveDescriptor, F_SETFL, flags | O_NONBLOCK);
    bool recent = monotonicMilliseconds() - lastKeysWritten < 50;
    int quietReadsNeeded = recent ? 3 : 1;
    long pauseNanoseconds = recent ? 20 * 1000000L : 2 * 1000000L;
    int quietReads = 0;
    while (quietReads < quietReadsNeeded) {
        char bytes[4096];
        ssize_t n = read(slaveDescriptor, bytes, sizeof bytes);
        if (n > 0) {
            keyDecoder().feed(bytes, static_cast<size_t>(n), monotonicMilliseconds());
            quietReads = 0;
        } else {
            ++quietReads;
            struct timespec pause = {0, pauseNanoseconds};
            if (quietReads < quietReadsNeeded) nanosleep(&pause, nullptr);
        }
    }
}
