// The history file on POSIX: opened (created with mode 600), its last lines
// read, each line appended under an exclusive lock so that zeraks appending at
// once never interleave, a failed append (a full disk) taken back whole, and
// the file cut to its last lines by writing a copy and renaming it over.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/history/history_lines.h"
#include "console/system/posix/posix.h"

namespace {

constexpr off_t tailLimit = historyTailBytes;
// A lock held longer than this (a zerak stopped in the middle of its append)
// is not waited for: the line waits for the next append instead.
constexpr int lockWaitMilliseconds = 2000;

struct HistoryFile {
    std::string path;
    int descriptor = -1;
    int keptLimit = 0;
    int linesSinceCut = 0;  // an estimate: the lines read at the start and appended since
    std::vector<std::string> waiting;  // lines not yet written
    // The file's tail as read, checked, until its lines are taken as texts.
    std::string unreadBytes;
    bool unreadFromMiddle = false;
    bool linesUnread = false;
};

HistoryFile history;

std::string absolutePath(const char* name) {
    std::string path = name;
    if (path[0] != '/') {
        char folder[PATH_MAX];
        if (getcwd(folder, sizeof folder)) path = std::string(folder) + "/" + path;
    }
    // A link (into a folder of dotfiles, say) stays a link: the copy that
    // cuts the file replaces what it points to.
    char resolved[PATH_MAX];
    struct stat link;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && realpath(path.c_str(), resolved)) path = resolved;
    return path;
}

// flock, waited for in short sleeps and at most lockWaitMilliseconds: a lock
// is held only for a write, and a blocking wait could hang the prompt.
bool lockFile(int descriptor, int operation) {
    for (int waited = 0;; waited += 5) {
        if (flock(descriptor, operation | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (waited >= lockWaitMilliseconds) return false;
        sendGatheredOutput();  // nothing drawn waits for the lock
        struct timespec pause = {0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

bool readFrom(int descriptor, off_t start, off_t end, std::string& bytes) {
    // Straight into the string, sized once: the start waits for this read.
    bytes.resize(end > start ? static_cast<size_t>(end - start) : 0);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pread(descriptor, &bytes[done], bytes.size() - done, start + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return true;
}

bool writeAll(int descriptor, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Locked: whether the descriptor still names the file at the path (another
// zerak may have cut it, renaming a copy over it); if not, the path's file
// is opened and locked instead.
bool lockCurrentFile() {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!lockFile(history.descriptor, LOCK_EX)) return false;
        struct stat opened, named;
        if (fstat(history.descriptor, &opened) != 0) return false;
        if (stat(history.path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            return true;
        int again = open(history.path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (again < 0) return false;
        close(history.descriptor);
        history.descriptor = again;
    }
    return false;
}

// Locked: a last line that a write never finished (a crash) is cut off, so
// that the next line starts a line of its own.
bool cutTornLine(off_t& size) {
    if (size == 0) return true;
    char last = 0;
    if (pread(history.descriptor, &last, 1, size - 1) != 1) return false;
    if (last == '\n') return true;
    off_t from = size > 65536 ? size - 65536 : 0;
    std::string tail;
    if (!readFrom(history.descriptor, from, size, tail)) return false;
    size_t end = tail.rfind('\n');
    off_t keep = end == std::string::npos ? from : from + static_cast<off_t>(end) + 1;
    if (ftruncate(history.descriptor, keep) != 0) return false;
    size = keep;
    return true;
}

// Locked: the file cut to its last keptLimit lines, by a copy beside it
// renamed over it; a copy that cannot be written whole (a full disk) is
// dropped, and the file stays as it was.
void cutToKeptLines() {
    struct stat opened;
    std::string bytes;
    std::vector<std::string> lines;
    int badLine = 0;
    if (fstat(history.descriptor, &opened) != 0 || !readFrom(history.descriptor, 0, opened.st_size, bytes) ||
        !splitHistoryLines(bytes, false, lines, badLine))
        return;
    history.linesSinceCut = static_cast<int>(lines.size());
    if (static_cast<int>(lines.size()) <= history.keptLimit) return;
    std::string kept = keptHistoryBytes(lines, history.keptLimit);
    std::string copyPath = history.path + ".XXXXXX";
    int copy = mkostemp(&copyPath[0], O_CLOEXEC);
    if (copy < 0) return;
    bool written = fchmod(copy, opened.st_mode & 07777) == 0 && writeAll(copy, kept) && fsync(copy) == 0;
    if (close(copy) != 0) written = false;
    if (!written || rename(copyPath.c_str(), history.path.c_str()) != 0) {
        unlink(copyPath.c_str());
        return;
    }
    history.linesSinceCut = history.keptLimit;
    // The lock goes with the old file; the next append opens the new one.
}

void writeWaitingLines() {
    if (history.descriptor < 0 || history.waiting.empty() || !lockCurrentFile()) return;
    struct stat opened;
    off_t size = fstat(history.descriptor, &opened) == 0 ? opened.st_size : -1;
    if (size >= 0 && cutTornLine(size)) {
        std::string bytes;
        for (const std::string& line : history.waiting) bytes += line;
        if (writeAll(history.descriptor, bytes)) {
            history.linesSinceCut += static_cast<int>(history.waiting.size());
            history.waiting.clear();
        } else {
            // Taken back whole: the earlier lines stay as they were, and
            // these wait for the next append (if even this fails, the torn
            // line is cut off before the next one).
            int takenBack = ftruncate(history.descriptor, size);
            (void)takenBack;
            if (history.waiting.size() > static_cast<size_t>(history.keptLimit)) history.waiting.erase(history.waiting.begin());
        }
        if (history.linesSinceCut > history.keptLimit + historySlackLines) cutToKeptLines();
    }
    flock(history.descriptor, LOCK_UN);
}

}  // namespace

int openHistoryFile(const char* name, Text lines[], int limit, Text& problem) {
    if (name == nullptr) name = std::getenv("ZERAK_HISTORY");
    if (history.descriptor >= 0) close(history.descriptor);
    history = HistoryFile();
    if (name == nullptr || name[0] == '\0') return 0;
    history.path = absolutePath(name);
    history.keptLimit = limit;
    int descriptor = open(history.path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        problem = historyProblem(name, std::strerror(errno));
        return -1;
    }
    struct stat opened{};
    std::string bytes;
    bool read = false;
    bool isFile = fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode);
    if (isFile && lockFile(descriptor, LOCK_SH)) {
        off_t from = opened.st_size > tailLimit ? opened.st_size - tailLimit : 0;
        read = readFrom(descriptor, from, opened.st_size, bytes);
        flock(descriptor, LOCK_UN);
        if (!read) problem = historyProblem(name, std::strerror(errno));
    } else {
        problem = historyProblem(name, isFile ? "it stays locked" : "not a regular file");
    }
    int badLine = 0;
    const bool fromMiddle = opened.st_size > tailLimit;
    const int lineCount = read ? checkHistoryLines(bytes, fromMiddle, badLine) : -1;
    if (read && lineCount < 0) {
        problem = historyLineProblem(name, badLine);
        read = false;
    }
    if (!read) {
        close(descriptor);
        return -1;
    }
    history.descriptor = descriptor;
    history.linesSinceCut = lineCount;
    history.unreadBytes.swap(bytes);
    history.unreadFromMiddle = fromMiddle;
    history.linesUnread = true;
    if (!lines) return lineCount < limit ? lineCount : limit;
    return takeHistoryLines(lines, limit);
}

int takeHistoryLines(Text lines[], int limit) {
    if (!history.linesUnread) return 0;
    history.linesUnread = false;
    int count = lastHistoryTextsOf(history.unreadBytes, history.unreadFromMiddle, lines, limit);
    std::string().swap(history.unreadBytes);
    if (history.linesSinceCut > history.keptLimit && lockCurrentFile()) {
        cutToKeptLines();
        flock(history.descriptor, LOCK_UN);
    }
    return count;
}

void appendHistoryLine(const Text& line) {
    if (history.descriptor < 0) return;
    history.waiting.push_back(historyLineOf(line));
    writeWaitingLines();
}
