// What terminfo says of the host terminal, read once at start. Kept apart
// because terminfo's header defines macros that clash with ordinary names.
#pragma once

#include <string>

struct TerminalCapabilities {
    bool described = false;        // terminfo knows the terminal; the rest is its word
    bool cursorAddressing = true;  // cup
    int colours = 0;               // 0 when terminfo does not say
    std::string hideCursor;        // empty when terminfo does not say
    std::string showCursor;
    bool cursorStyles = false;     // Ss
    bool erasesInColour = false;   // bce
    std::string cursorStyleReset;  // Se, empty when terminfo does not say
    std::string backspace;         // kbs
    // Key strings with the PC scan codes they stand for.
    std::string keySequences[32];
    int keyScanCodes[32] = {};
    int keyCount = 0;
};

TerminalCapabilities readTerminalCapabilities(int outputDescriptor);
