// Showing the model: the frame for what it changed made and sent to the
// terminal, and the state a freshly opened console starts in.
#include "console/internal.h"
#include "console/host/terminal_restore.h"
#include "console/model/renderer.h"
#include "console/model/screen.h"
#include "console/system/system.h"

void renderToTerminal() {
    renderFrame();
    if (!renderer.out.empty()) sendToTerminal(renderer.out);
    renderer.out.clear();
    refreshTerminalRestore();
}

void resetToOpeningState() {
    screen.attribute = 7;
    screen.wrapPending = false;
    // Started on the bottom row, the console ends the line at once.
    if (screen.row == screenRows) modelNewLine();
}
