// The state the way out is made from, kept by the console, and the bytes made
// from it handed to the backend before they can be wanted: at the opening,
// with each frame, and when a mode asked of the terminal changes.
#include "console/host/terminal_restore.h"

#include "console/console.h"
#include "console/host/terminal_mode_bytes.h"
#include "console/model/renderer.h"
#include "console/model/screen.h"
#include "console/system/system.h"

namespace {

RestoreState kept;       // what the model does not hold
RestoreState prepared;   // what the backend's bytes were last made from
bool everPrepared = false;

}  // namespace

void keepCursorStyleReset(const std::string& bytes) {
    kept.cursorStyleReset = bytes;
    refreshTerminalRestore();
}

void sendWhenRestoring(const std::string& bytes) {
    kept.lastBytes = bytes.size() < 31 ? bytes : std::string();
    refreshTerminalRestore();
}

void requestHostInput(const TerminalInputModes& asked) {
    TerminalInputModes modes = asked;
    modes.bracketedPaste = false;  // zerak's own, apart
    if (renderer.guest || modes == kept.input) return;
    kept.input = modes;
    kept.inputAsked = !(modes == TerminalInputModes());
    sendInputModes(inputModesOn(modes));
    refreshTerminalRestore();
}

void refreshTerminalRestore() {
    RestoreState state = kept;
    state.host = !renderer.guest;
    state.cursorRow = cursorRow();
    state.cursorColumn = cursorColumn();
    state.screenRows = screenRows;
    state.terminalRows = renderer.rows;
    state.showCursor = renderer.showCursor;
    if (everPrepared && state == prepared) return;
    prepared = state;
    everPrepared = true;
    TerminalRestore restore;
    restore.atCursorLength = buildRestoreBytes(state, TerminalExit::AtCursor, restore.atCursor, terminalRestoreSize);
    restore.belowScreenLength =
        buildRestoreBytes(state, TerminalExit::BelowScreen, restore.belowScreen, terminalRestoreSize);
    restore.onReturn = returnBytes(state);
    prepareTerminalRestore(restore);
}
