// The host terminal: taking it over (raw modes, its size and the console's
// size from it, what terminfo says of it, its old contents pushed to the
// scrollback), a change of its size, writing to it, taking it back after a
// stop, and giving it back. Only this file writes to the terminal. What the
// console sends is gathered and written at once when zerak next waits, so
// that an entry's frames and marks reach the terminal in one write.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/system/posix/posix.h"
#include "console/system/posix/terminfo.h"
#include "console/system/system.h"

namespace {

struct HostTerminal {
    TerminalKind kind = TerminalKind::Host;
    bool rawModeSet = false;
    struct termios savedModes{};
    int inputDescriptor = -1;
    int outputDescriptor = -1;
    // The same terminal opened once more, without waiting, for the frames of
    // a flood; its own open file, so that nobody else's descriptor changes.
    int frameDescriptor = -1;
    std::string unsent;
    // What the console sent since zerak last waited, in order; a fixed store
    // whose length is set only once the bytes are in, so that a signal
    // handler on the way out writes a whole prefix of it first.
    char gathered[terminalGatheredSize];
    volatile sig_atomic_t gatheredLength = 0;
    volatile sig_atomic_t writingGathered = 0;  // the handler leaves them to this write
    volatile sig_atomic_t restored = 0;
    TerminalChange change;         // since the console last asked
    // The way out's bytes as the console last prepared them, in two slots:
    // the one in use is never written, so that a signal handler that comes
    // while the other is filled writes the last one whole.
    TerminalRestore restore[2];
    volatile sig_atomic_t restoreInUse = 0;
};

HostTerminal host;

void writeWhole(const char* bytes, size_t size) {
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = write(host.outputDescriptor, bytes + sent, size - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            struct timespec pause = {0, 1000000};
            nanosleep(&pause, nullptr);
        } else {
            break;  // the terminal is gone; nothing more to show
        }
    }
}

void gather(const char* bytes, size_t size) {
    size_t length = static_cast<size_t>(host.gatheredLength);
    if (length + size > sizeof host.gathered) {
        sendGatheredOutput();
        length = 0;
    }
    if (size > sizeof host.gathered) {
        host.writingGathered = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        writeWhole(bytes, size);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        host.writingGathered = 0;
        return;
    }
    std::memcpy(host.gathered + length, bytes, size);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // in before they count
    host.gatheredLength = static_cast<sig_atomic_t>(length + size);
}

void readCapabilities(TerminalFacts& facts) {
    TerminalCapabilities capabilities = readTerminalCapabilities(host.outputDescriptor);
    facts.described = capabilities.described;
    facts.cursorAddressing = capabilities.cursorAddressing;
    facts.colours = capabilities.colours;
    facts.hideCursor = capabilities.hideCursor;
    facts.showCursor = capabilities.showCursor;
    facts.cursorStyles = capabilities.cursorStyles;
    facts.cursorStyleReset = capabilities.cursorStyleReset;
    facts.erasesInColour = capabilities.erasesInColour;
    for (int i = 0; i < capabilities.keyCount; ++i) {
        facts.keySequences.push_back(capabilities.keySequences[i]);
        facts.keyScanCodes.push_back(capabilities.keyScanCodes[i]);
    }
    facts.backspaceIsBS = capabilities.backspace == "\b";
    const char* term = getenv("TERM");
    facts.termSet = term != nullptr;
    facts.term = term ? term : "";
    facts.tmux = getenv("TMUX") != nullptr;
    facts.sty = getenv("STY") != nullptr;
}

bool readHostSize(int& rows, int& columns) {
    struct winsize size{};
    if (ioctl(host.outputDescriptor, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return false;
    rows = size.ws_row;
    columns = size.ws_col;
    return true;
}

// Raw modes made from the modes zerak found, which are the ones given back.
bool applyRawMode() {
    struct termios raw = host.savedModes;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSANOW: keys typed before zerak started must not be thrown away.
    if (tcsetattr(host.inputDescriptor, TCSANOW, &raw) != 0) return false;
    host.rawModeSet = true;
    return true;
}

bool setRawMode() {
    if (tcgetattr(host.inputDescriptor, &host.savedModes) != 0) return false;
    return applyRawMode();
}

}  // namespace

void sendGatheredOutput() {
    if (host.gatheredLength == 0) return;
    host.writingGathered = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    writeWhole(host.gathered, static_cast<size_t>(host.gatheredLength));
    host.gatheredLength = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    host.writingGathered = 0;
}

void sendFrameWithoutWaiting(const std::string& bytes) {
    if (host.frameDescriptor < 0) {
        sendToTerminal(bytes);
        return;
    }
    sendGatheredOutput();  // what came before the flood's frame goes first
    host.unsent += bytes;
    sendUnsentOutput();
}

bool terminalHasUnsentOutput() { return !host.unsent.empty(); }

int unsentOutputDescriptor() { return host.unsent.empty() ? -1 : host.frameDescriptor; }

bool sendUnsentOutput() {
    size_t sent = 0;
    while (sent < host.unsent.size()) {
        ssize_t n = write(host.frameDescriptor, host.unsent.data() + sent, host.unsent.size() - sent);
        if (n > 0) sent += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else if (n < 0 && errno == EAGAIN) break;
        else {
            sent = host.unsent.size();  // the terminal is gone; nothing more to show
            break;
        }
    }
    host.unsent.erase(0, sent);
    return host.unsent.empty();
}

void sendToTerminal(const std::string& out) {
    // What a flood's frame left comes first, in order.
    while (!sendUnsentOutput()) {
        struct pollfd writable = {host.frameDescriptor, POLLOUT, 0};
        poll(&writable, 1, -1);
    }
    gather(out.data(), out.size());
}

bool describeTerminal(TerminalKind kind, TerminalFacts& facts) {
    host.kind = kind;
    host.inputDescriptor = STDIN_FILENO;
    host.outputDescriptor = STDOUT_FILENO;
    const char* program = kind == TerminalKind::Host ? "zerak" : "zhelp";
    if (!isatty(host.inputDescriptor) || !isatty(host.outputDescriptor)) {
        std::fprintf(stderr, "%s: standard input and output must be a terminal\n", program);
        return false;
    }
    readCapabilities(facts);
    facts.sized = readHostSize(facts.rows, facts.columns);
    std::setlocale(LC_CTYPE, "");
    facts.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    return true;
}

bool takeTerminalOver(TerminalKind kind, const std::string& firstBytes) {
    const char* program = kind == TerminalKind::Host ? "zerak" : "zhelp";
    if (!setRawMode()) {
        std::fprintf(stderr, "%s: cannot set the terminal's modes\n", program);
        return false;
    }
    if (kind == TerminalKind::Host) {
        const char* name = ttyname(host.outputDescriptor);
        if (name) host.frameDescriptor = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        sendToTerminal(firstBytes);
    }
    installSignalHandlers();
    return true;
}

int terminalInputDescriptor() { return host.inputDescriptor; }

void sendInputModes(const std::string& bytes) { sendToTerminal(bytes); }

bool readTerminalSize(int& rows, int& columns) { return readHostSize(rows, columns); }

TerminalChange takeTerminalChange() {
    TerminalChange change = host.change;
    host.change = TerminalChange();
    return change;
}

void handleTerminalResize() {
    if (host.kind == TerminalKind::Host) host.change.resized = true;
}

void takeTerminalBack() {
    if (host.restored || !host.rawModeSet) return;
    // Continued in the background, zerak waits for fg, which continues it again.
    if (tcgetpgrp(host.inputDescriptor) != getpgrp()) return;
    // The shell that had the terminal meanwhile set its own modes and drew over
    // the screen: raw modes again, and every cell, colour and the cursor's look
    // sent afresh (at the size the terminal has now).
    applyRawMode();
    host.change.continued = true;
    // The shell in between turned off the modes zerak asked for.
    const std::string& modes = host.restore[host.restoreInUse].onReturn;
    if (!modes.empty()) sendToTerminal(modes);
}

void prepareTerminalRestore(const TerminalRestore& restore) {
    int next = 1 - host.restoreInUse;
    host.restore[next] = restore;
    std::atomic_signal_fence(std::memory_order_seq_cst);  // filled before it is taken
    host.restoreInUse = next;
}

void restoreTerminal(TerminalExit exit) {
    if (host.restored) return;
    host.restored = 1;
    // Only async-signal-safe calls from here on: this also runs in handlers.
    const TerminalRestore& restore = host.restore[host.restoreInUse];
    const char* bytes = exit == TerminalExit::AtCursor ? restore.atCursor : restore.belowScreen;
    int length = exit == TerminalExit::AtCursor ? restore.atCursorLength : restore.belowScreenLength;
    // What was gathered goes first, unless the way out came in the middle of
    // its own write (then the terminal has what that write got out).
    if (!host.writingGathered && host.gatheredLength > 0) {
        ssize_t ignored = write(host.outputDescriptor, host.gathered, static_cast<size_t>(host.gatheredLength));
        (void)ignored;
    }
    ssize_t ignored = write(host.outputDescriptor, bytes, static_cast<size_t>(length));
    (void)ignored;
    // With its own modes back the terminal makes signals of the interrupt and
    // quit keys again; zerak is ending, so those typed now are not for it.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, nullptr);
    sigaction(SIGQUIT, &ignore, nullptr);
    if (host.rawModeSet) tcsetattr(host.inputDescriptor, TCSANOW, &host.savedModes);
}
