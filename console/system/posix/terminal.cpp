// The host terminal: taking it over (raw modes, its size and the console's
// size from it, what terminfo says of it, its old contents pushed to the
// scrollback), a change of its size, writing to it, taking it back after a
// stop, and giving it back. Only this file writes to the terminal.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/internal.h"
#include "console/emulation/emulation.h"
#include "console/model/screen.h"
#include "console/model/renderer.h"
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
    volatile sig_atomic_t restored = 0;
    std::string cursorStyleReset;  // what gives the terminal its own cursor back
    bool bracketedPaste = false;   // asked of the terminal for as long as zerak runs
    TerminalChange change;         // since the console last asked
    TerminalInputModes input;      // asked of it for a running command
    volatile sig_atomic_t inputAsked = 0;  // some of it is on: every way out turns it off
    char lastBytes[32] = "";  // sent last when the terminal is given back
};

HostTerminal host;

const char bracketedPasteOn[] = "\033[?2004h";
const char bracketedPasteOff[] = "\033[?2004l";
// The mouse in every mode off, focus reports off, the numeric keypad.
const char inputModesOff[] = "\033[?1006l\033[?1003l\033[?1002l\033[?1000l\033[?1004l\033>";

// What asks the terminal for modes: the mouse's reports always in the
// extended form (CSI <), whatever the command asked for, so that any cell of
// a wide screen can be told; the command gets them in its own form.
std::string inputModesOn(const TerminalInputModes& modes) {
    std::string out = inputModesOff;
    if (modes.mouse != MouseTracking::None) {
        out += modes.mouse == MouseTracking::Clicks ? "\033[?1000h"
             : modes.mouse == MouseTracking::Drags  ? "\033[?1002h"
                                                    : "\033[?1003h";
        out += "\033[?1006h";
    }
    if (modes.focusEvents) out += "\033[?1004h";
    if (modes.applicationKeypad) out += "\033=";
    return out;
}

bool termStartsWith(const char* term, const char* family) {
    return term && std::strncmp(term, family, std::strlen(family)) == 0;
}

// terminfo's Ss where it has it; else the form the terminal's family is known
// to take: tmux takes DECSCUSR whatever TERM says (and screen under TMUX or
// STY), the Linux console its own cursor-size sequence.
CursorForm cursorFormOf(const TerminalCapabilities& capabilities) {
    const char* term = getenv("TERM");
    if (capabilities.cursorStyles || termStartsWith(term, "xterm") || termStartsWith(term, "tmux") ||
        getenv("TMUX") || getenv("STY"))
        return CursorForm::Styles;
    if (termStartsWith(term, "linux")) return CursorForm::LinuxConsole;
    return CursorForm::None;
}

// Returns false (and says why) for a terminal that cannot show a screen.
bool readCapabilities(const char* program, TerminalFacts& facts) {
    TerminalCapabilities capabilities = readTerminalCapabilities(host.outputDescriptor);
    if (capabilities.described && !capabilities.cursorAddressing) {
        const char* term = getenv("TERM");
        std::fprintf(stderr, "%s: the terminal (TERM=%s) cannot move its cursor; %s needs a full-screen terminal\n",
                     program, term ? term : "", program);
        return false;
    }
    facts.described = capabilities.described;
    facts.colours = capabilities.colours;
    facts.hideCursor = capabilities.hideCursor;
    facts.showCursor = capabilities.showCursor;
    facts.cursorForm = cursorFormOf(capabilities);
    facts.cursorStyles = capabilities.cursorStyles;
    facts.cursorStyleReset = capabilities.cursorStyleReset;
    facts.erasesInColour = capabilities.erasesInColour;
    for (int i = 0; i < capabilities.keyCount; ++i) {
        facts.keySequences.push_back(capabilities.keySequences[i]);
        facts.keyScanCodes.push_back(capabilities.keyScanCodes[i]);
    }
    facts.backspaceIsBS = capabilities.backspace == "\b";
    return true;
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

void sendFrameWithoutWaiting(const std::string& bytes) {
    if (host.frameDescriptor < 0) {
        sendToTerminal(bytes);
        return;
    }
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
    size_t sent = 0;
    while (sent < out.size()) {
        ssize_t n = write(host.outputDescriptor, out.data() + sent, out.size() - sent);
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

bool describeTerminal(TerminalKind kind, TerminalFacts& facts) {
    host.kind = kind;
    host.inputDescriptor = STDIN_FILENO;
    host.outputDescriptor = STDOUT_FILENO;
    const char* program = kind == TerminalKind::Host ? "zerak" : "zhelp";
    if (!isatty(host.inputDescriptor) || !isatty(host.outputDescriptor)) {
        std::fprintf(stderr, "%s: standard input and output must be a terminal\n", program);
        return false;
    }
    if (!readCapabilities(program, facts)) return false;
    facts.sized = readHostSize(facts.rows, facts.columns);
    std::setlocale(LC_CTYPE, "");
    facts.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    return true;
}

bool takeTerminalOver(TerminalKind kind, const std::string& firstBytes, const std::string& cursorStyleReset) {
    const char* program = kind == TerminalKind::Host ? "zerak" : "zhelp";
    host.cursorStyleReset = cursorStyleReset;
    if (!setRawMode()) {
        std::fprintf(stderr, "%s: cannot set the terminal's modes\n", program);
        return false;
    }
    if (kind == TerminalKind::Host) {
        const char* name = ttyname(host.outputDescriptor);
        if (name) host.frameDescriptor = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        host.bracketedPaste = true;
        sendToTerminal(firstBytes + bracketedPasteOn);
    }
    installSignalHandlers();
    return true;
}

int terminalInputDescriptor() { return host.inputDescriptor; }

void requestHostInput(const TerminalInputModes& asked) {
    TerminalInputModes modes = asked;
    modes.bracketedPaste = false;  // zerak's own, apart
    if (host.kind != TerminalKind::Host || modes == host.input) return;
    host.input = modes;
    host.inputAsked = !(modes == TerminalInputModes());
    sendToTerminal(inputModesOn(modes));
}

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
    if (host.kind != TerminalKind::Host) return;
    // The shell in between turned bracketed paste off; zerak's keys want it back,
    // and a running command what it asked for.
    std::string modes;
    if (host.bracketedPaste) modes += bracketedPasteOn;
    if (host.inputAsked) modes += inputModesOn(host.input);
    sendToTerminal(modes);
}

void sendWhenRestoring(const std::string& bytes) {
    size_t length = bytes.size() < sizeof host.lastBytes - 1 ? bytes.size() : 0;
    bytes.copy(host.lastBytes, length);
    host.lastBytes[length] = '\0';
}

void restoreTerminal(TerminalExit exit) {
    if (host.restored) return;
    host.restored = 1;
    // Only async-signal-safe calls from here on: this also runs in handlers.
    char buffer[192];
    int length = 0;
    auto add = [&](const char* text) {
        while (*text && length < static_cast<int>(sizeof buffer) - 1) buffer[length++] = *text++;
    };
    auto addNumber = [&](int number) {
        char digits[12];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0 && count < 11);
        while (count > 0 && length < static_cast<int>(sizeof buffer) - 1) buffer[length++] = digits[--count];
    };
    add("\033[0m");
    if (host.kind == TerminalKind::Host) add(bracketedPasteOff);
    if (host.inputAsked) add(inputModesOff);
    add("\033[r");  // resetting the scroll region homes the cursor, so move it after
    int row = cursorRow();
    int column = cursorColumn();
    bool newLine = false;
    if (exit == TerminalExit::BelowScreen) {
        // The start of a fresh line below all that zerak drew: the row under
        // its screen, or on a terminal no taller, the last row scrolled up.
        column = 1;
        row = screenRows + 1;
        if (host.kind == TerminalKind::Guest) {
            row = cursorRow() + 1;  // a guest drew up to its cursor
            if (cursorColumn() == 1) --row;
        }
        if (row > renderer.rows) {
            row = renderer.rows;
            newLine = true;
        }
    }
    if (row > renderer.rows) row = renderer.rows;
    add("\033[");
    addNumber(row);
    add(";");
    addNumber(column);
    add("H");
    if (newLine) add("\n");
    add(host.cursorStyleReset.c_str());
    add(host.lastBytes);
    ssize_t ignored = write(host.outputDescriptor, buffer, static_cast<size_t>(length));
    ignored = write(host.outputDescriptor, renderer.showCursor.data(), renderer.showCursor.size());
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
