// The terminal's replies to zhelp's questions: the cursor position report and
// zerak's cell attribute report, each taken out of the bytes that came.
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
