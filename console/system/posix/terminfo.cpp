// Reading terminfo: cursor addressing, colours, cursor visibility and style,
// and the key strings.
#include "console/system/posix/terminfo.h"

#include <curses.h>
#include <term.h>

namespace {

bool present(const char* capability) {
    return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

const char* stringCapability(const char* name) {
    return tigetstr(const_cast<char*>(name));
}

struct KeyName {
    const char* name;
    int scanCode;
};

constexpr KeyName keyNames[] = {
    {"kf1", 59},  {"kf2", 60},  {"kf3", 61},  {"kf4", 62},    {"kf5", 63},   {"kf6", 64},
    {"kf7", 65},  {"kf8", 66},  {"kf9", 67},  {"kf10", 68},   {"kf11", 133}, {"kf12", 134},
    {"khome", 71}, {"kcuu1", 72}, {"kpp", 73}, {"kcub1", 75}, {"kcuf1", 77}, {"kend", 79},
    {"kcud1", 80}, {"knp", 81},  {"kich1", 82}, {"kdch1", 83},
};

}  // namespace

TerminalCapabilities readTerminalCapabilities(int outputDescriptor) {
    TerminalCapabilities capabilities;
    int status = 0;
    if (setupterm(nullptr, outputDescriptor, &status) != OK) return capabilities;
    capabilities.described = true;
    capabilities.cursorAddressing = present(stringCapability("cup"));
    int colours = tigetnum(const_cast<char*>("colors"));
    if (colours > 0) capabilities.colours = colours;
    if (present(stringCapability("civis"))) capabilities.hideCursor = stringCapability("civis");
    if (present(stringCapability("cnorm"))) capabilities.showCursor = stringCapability("cnorm");
    capabilities.cursorStyles = present(stringCapability("Ss"));
    capabilities.erasesInColour = tigetflag(const_cast<char*>("bce")) > 0;
    if (present(stringCapability("Se"))) capabilities.cursorStyleReset = stringCapability("Se");
    if (present(stringCapability("kbs"))) capabilities.backspace = stringCapability("kbs");
    for (const KeyName& key : keyNames) {
        const char* sequence = stringCapability(key.name);
        // Only escape sequences: a key string of one control byte is a key of its own.
        if (!present(sequence) || sequence[0] != '\033' || sequence[1] == 0) continue;
        capabilities.keySequences[capabilities.keyCount] = sequence;
        capabilities.keyScanCodes[capabilities.keyCount] = key.scanCode;
        ++capabilities.keyCount;
    }
    return capabilities;
}
