// Signals: the handlers that end zerak with the terminal restored, the pipe
// that wakes waits for SIGCHLD, SIGWINCH and SIGCONT, and the one way to hang
// up the running command and leave.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "console/system/posix/posix.h"
#include "console/system/system.h"

volatile pid_t runningCommandGroup = 0;

namespace {

int signalPipe[2] = {-1, -1};

void endOnSignal(int signalNumber) { hangUpAndLeave(signalNumber); }

// Every signal whose default action ends the program, but those of a crash
// (which have a handler of their own) and SIGPIPE (ignored: a write to a
// closed pipe fails instead). The real-time signals are added at run time.
constexpr int endingSignals[] = {
    SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
    SIGXCPU, SIGXFSZ, SIGSYS,  SIGTRAP, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction actionBeforeCrash[NSIG];

// The terminal is given back, then the crash goes on to what was there before:
// the default, or a sanitizer's report. A fault comes again from the same
// instruction once the handler returns, with its own address and stack; a
// signal that was sent is sent again.
void endOnCrash(int signalNumber, siginfo_t* information, void*) {
    restoreTerminal(TerminalExit::BelowScreen);
    sigaction(signalNumber, &actionBeforeCrash[signalNumber], nullptr);
    if (information->si_code <= 0) raise(signalNumber);
}

void wakeWaits(int signalNumber) {
    int savedErrno = errno;
    char byte = static_cast<char>(signalNumber);
    ssize_t ignored = write(signalPipe[1], &byte, 1);
    (void)ignored;
    errno = savedErrno;
}

}  // namespace

void hangUpAndLeave(int signalNumber) {
    hangUpHeldTerminals();
    pid_t group = runningCommandGroup;
    if (group > 0) {
        kill(-group, SIGHUP);
        kill(-group, SIGCONT);  // a stopped process takes the hang-up only once continued
    }
    // What zerak drew (vim's lines, the prompt bar) stays; the shell that
    // follows starts on a fresh line below it.
    restoreTerminal(TerminalExit::BelowScreen);
    // The status a shell shows for a program the signal ended, 128 + its
    // number; an exit rather than the signal itself, so that the shell
    // prints no "Terminated" below what zerak left on the screen.
    _exit(128 + signalNumber);
}

void installSignalHandlers() {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) signalPipe[0] = signalPipe[1] = -1;
    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    action.sa_handler = endOnSignal;
    // Another ending signal waits while one is handled: the terminal is given
    // back once, and zerak ends with the first.
    for (int number : endingSignals) sigaddset(&action.sa_mask, number);
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) sigaddset(&action.sa_mask, number);
    for (int number : endingSignals) sigaction(number, &action, nullptr);
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) sigaction(number, &action, nullptr);
    sigemptyset(&action.sa_mask);
    action.sa_handler = wakeWaits;
    action.sa_flags = SA_RESTART;
    for (int number : {SIGWINCH, SIGCHLD, SIGCONT}) sigaction(number, &action, nullptr);
    action.sa_handler = SIG_IGN;
    action.sa_flags = 0;
    for (int number : {SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) sigaction(number, &action, nullptr);
    action.sa_sigaction = endOnCrash;
    action.sa_flags = SA_SIGINFO;
    for (int number : crashSignals) sigaction(number, &action, &actionBeforeCrash[number]);
}

int signalPipeDescriptor() { return signalPipe[0]; }

void drainSignalPipe() {
    if (signalPipe[0] < 0) return;
    char bytes[64];
    bool resized = false, continued = false;
    ssize_t n;
    while ((n = read(signalPipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (bytes[i] == SIGWINCH) resized = true;
            if (bytes[i] == SIGCONT) continued = true;
        }
    }
    // A continue repaints all at the terminal's size, which covers a resize.
    if (continued) takeTerminalBack();
    else if (resized) handleTerminalResize();
}
