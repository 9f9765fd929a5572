// The terminal's replies to zhelp's and zerak's questions: the cursor
// position report (and the row of a cursor in the first column, never from
// inside a paste) and zerak's cell attribute report, each taken out of the
// bytes that came.
#include "console/host/terminal_replies.h"

#include <cstdio>

bool takeCursorPositionReply(std::string& received, int& row, int& column) {
    std::size_t end = received.find('R');
    while (end != std::string::npos) {
        std::size_t start = received.rfind("\033[", end);
        int r = 0, c = 0;
        if (start != std::string::npos && std::sscanf(received.c_str() + start, "\033[%d;%dR", &r, &c) == 2) {
            row = r;
            column = c;
            received.erase(start, end - start + 1);
            return true;
        }
        end = received.find('R', end + 1);
    }
    return false;
}

bool takeCellAttributeReply(std::string& received, int& attribute) {
    std::size_t reply = received.find("\033[>437;");
    if (reply == std::string::npos) return false;
    int value = 0;
    std::size_t end = received.find('n', reply);
    if (end == std::string::npos || std::sscanf(received.c_str() + reply, "\033[>437;%dn", &value) != 1) return false;
    attribute = value & 255;
    received.erase(reply, end - reply + 1);
    return true;
}

bool takeCursorRowReply(std::string& received, int& row, bool inPaste) {
    // What comes between a bracketed paste's markers is the paste's own
    // text, however much of it looks like a reply.
    for (std::size_t start = received.find("\033["); start != std::string::npos;
         start = received.find("\033[", start + 1)) {
        if (received.compare(start, 6, "\033[200~") == 0) inPaste = true;
        if (received.compare(start, 6, "\033[201~") == 0) inPaste = false;
        if (inPaste) continue;
        std::size_t digit = start + 2;
        int value = 0;
        while (digit < received.size() && received[digit] >= '0' && received[digit] <= '9' && value < 100000)
            value = value * 10 + (received[digit++] - '0');
        if (digit == start + 2 || received.compare(digit, 3, ";1R") != 0) continue;
        row = value;
        received.erase(start, digit + 3 - start);
        return true;
    }
    return false;
}
