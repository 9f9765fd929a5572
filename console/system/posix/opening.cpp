// Opening the console on the host terminal: zerak's full screen or zhelp's
// guest screen, the signal handlers, the interpreter zerak names when nobody
// else did, and a guest's question for where the cursor stands.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/internal.h"
#include "console/host_reports.h"
#include "console/model/renderer.h"
#include "console/model/screen.h"
#include "console/system/posix/linux_processes.h"
#include "console/system/posix/posix.h"
#include "console/system/system.h"

const std::string& executablePath() {
    static const std::string path = readExecutablePath();
    return path;
}

namespace {

void setUpCommandInterpreter() {
    // DOS always names its interpreter; here the bundled zcmd stands in.
    if (getenv("COMSPEC")) return;
    std::string path = executablePath();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    path.replace(slash + 1, std::string::npos, "zcmd");
    setenv("COMSPEC", path.c_str(), 1);
}

// A guest learns where the cursor stands and the attribute of the cell under
// it by asking the terminal; zerak's emulation answers both, another terminal
// only the position.
void askTerminalForCursor(int& row, int& column, int& attribute) {
    sendToTerminal("\033[>437n\033[6n");
    std::string received;
    long long deadline = monotonicMilliseconds() + 1000;
    bool positionKnown = false;
    int descriptor = terminalInputDescriptor();
    while (!positionKnown) {
        long long left = deadline - monotonicMilliseconds();
        if (left <= 0) break;
        if (!waitForEvents(left * 1000).terminal) continue;
        char bytes[256];
        ssize_t n = read(descriptor, bytes, sizeof bytes);
        if (n <= 0) break;
        received.append(bytes, static_cast<size_t>(n));
        size_t end = received.find('R');
        while (end != std::string::npos && !positionKnown) {
            size_t start = received.rfind("\033[", end);
            int r = 0, c = 0;
            if (start != std::string::npos &&
                std::sscanf(received.c_str() + start, "\033[%d;%dR", &r, &c) == 2) {
                row = r;
                column = c;
                positionKnown = true;
                received.erase(start, end - start + 1);
            } else {
                end = received.find('R', end + 1);
            }
        }
    }
    size_t reply = received.find("\033[>437;");
    if (reply != std::string::npos) {
        int value = 0;
        size_t end = received.find('n', reply);
        if (end != std::string::npos && std::sscanf(received.c_str() + reply, "\033[>437;%dn", &value) == 1) {
            attribute = value & 255;
            received.erase(reply, end - reply + 1);
        }
    }
    // Whatever else came is keys typed ahead.
    keyDecoder().feed(received.data(), received.size(), monotonicMilliseconds());
}

}  // namespace

void openHostConsole() {
    if (!openTerminal(TerminalKind::Host)) std::exit(1);
    installSignalHandlers();
    setUpCommandInterpreter();
    startOnFullScreen();
    resetToOpeningState();
    renderToTerminal();
    startHostReports();
}

void openGuestConsole() {
    if (!openTerminal(TerminalKind::Guest)) std::exit(1);
    installSignalHandlers();
    resetScreen(unknownCode, 7);
    int row = screenRows, column = 1, attribute = 7;
    askTerminalForCursor(row, column, attribute);
    if (row < 1) row = 1;
    if (row > screenRows) row = screenRows;
    if (column < 1) column = 1;
    if (column > screenColumns) column = screenColumns;
    cellAt(row, column).attribute = static_cast<std::uint8_t>(attribute);
    screen.row = row;
    screen.column = column;
    screen.cursorVisible = true;
    screen.shapeStart = screen.shapeStop = defaultShape;
    forgetShownScreen();
    resetToOpeningState();
    renderToTerminal();
}
