// zcmd's --help and --version texts, written with zcmd's own system calls so
// that they work in the build without the C library.
#include "zcmd/options.h"

#include "zcmd/system.h"

#ifndef ZERAK_VERSION
#error "the build names the version in ZERAK_VERSION"
#endif

namespace zcmd {
namespace {

constexpr char helpText[] =
    "Usage: zcmd [/C LINE]\n"
    "Zerak's command interpreter, the one COMSPEC names unless the user names another.\n"
    "\n"
    "  /C LINE      run LINE through /bin/sh -c, or straight when it is plain words\n"
    "               naming a program; \"cd\" alone prints the current folder\n"
    "  (nothing)    start $SHELL (or /bin/sh) as an interactive shell\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "Under zerak, the folder, the exported variables, the file mode mask and the\n"
    "aliases a line ends with are handed back for the next line.\n"
    "The manual is zcmd(1).\n";

constexpr char versionText[] =
    "zcmd " ZERAK_VERSION "\n"
    "Free to use and to pass on; it comes with no warranty.\n";

bool sameWord(const char* left, const char* right) {
    while (*left != '\0' && *left == *right) ++left, ++right;
    return *left == *right;
}

// Everything or nothing: a write to a closed pipe fails the answer. zcmd
// catches no signal, so no write is ever interrupted.
int writeAnswer(const char* text, size_t length) {
    while (length > 0) {
        long written = sys::write(1, text, length);
        if (written <= 0) return 1;
        text += written;
        length -= static_cast<size_t>(written);
    }
    return 0;
}

}  // namespace

bool answerInformationOption(const char* argument, int& status) {
    if (sameWord(argument, "--help")) {
        status = writeAnswer(helpText, sizeof helpText - 1);
        return true;
    }
    if (sameWord(argument, "--version")) {
        status = writeAnswer(versionText, sizeof versionText - 1);
        return true;
    }
    return false;
}

}  // namespace zcmd
