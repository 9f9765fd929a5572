// The emulator's life for one command: started at the console's cursor in its
// colours, fed the command's output (the fast path first, then the filter),
// and stopped with the console's own screen back.
#include "console/emulation/emulation.h"

#include "console/emulation/state.h"
#include "console/model/renderer.h"

Emulation emulation;

void startEmulation(bool plainTextShortcut) {
    emulation.terminal = vterm_new(screenRows, screenColumns);
    vterm_set_utf8(emulation.terminal, 1);
    emulation.state = vterm_obtain_state(emulation.terminal);
    // Reset first: it erases through the callbacks, which must not reach the cells.
    vterm_state_reset(emulation.state, 1);
    // A character before the callbacks, so that a repeat (CSI b) before the
    // command's first character has something to repeat: with nothing, the
    // emulator loops for ever.
    // The cancel before it ends a string the last command left open, which
    // would otherwise take this command's first bytes.
    emulation.parserStage = Emulation::ParserStage::Normal;  // no Esc held from the last command
    writeToEmulatorGuarded("\x18 ", 2);
    setEmulatorCallbacks();
    emulation.defaultForeground = screen.attribute & 15;
    emulation.defaultBackground = (screen.attribute >> 4) & 7;
    emulation.pen = Pen();
    emulation.pen.blink = (screen.attribute & 128) != 0;
    updatePenAttribute();
    emulation.utf8 = Utf8Decoder();
    emulation.utf8Sequence.clear();
    emulation.sequenceStage = 0;
    emulation.sequence.clear();
    emulation.lastPrinted = false;
    // A combining mark joins nothing the last command's emulator put in a
    // cell, though this one may have the same address.
    emulation.lastGlyphTerminal = nullptr;
    emulation.characterSets = emulation.savedCharacterSets = CharacterSets();
    emulation.alternateScreen = screen.alternateShown = false;
    emulation.mouse = MouseTracking::None;
    emulation.mouseButtonsHeld = 0;
    emulation.repliesToSend.clear();
    // The command starts at the console's cursor, in the current colours.
    std::string start;
    appendCursorMove(start, cursorRow(), cursorColumn());
    if (screen.attribute & 128) start += "\033[5m";
    writeToEmulatorGuarded(start.data(), start.size());
    plainText = PlainText();
    plainText.active = plainTextShortcut;
}

void resizeEmulation(int oldRows, int oldColumns) {
    if (!emulation.terminal) return;
    if (emulation.alternateScreen)
        resizeSavedRows(emulation.savedCells, oldRows, oldColumns, screenRows, screenColumns);
    // The emulator clamps its cursor into its new rows and says so through
    // the callbacks; the cells' cursor, moved with its row, is the right one.
    int row = screen.row, column = screen.column;
    bool wrapPending = screen.wrapPending;
    vterm_set_size(emulation.terminal, screenRows, screenColumns);
    screen.row = row;
    screen.column = column;
    screen.wrapPending = wrapPending;
    emulation.lastGlyphTerminal = nullptr;  // a combining mark now has nothing to join
    if (plainText.active) {
        // The fast path goes on from the cells' cursor; what it hands over moved with its row.
        PlainText& plain = plainText;
        if (plain.characters == PlainText::Characters::Some)
            plain.characters = PlainText::Characters::SomeBeforeResize;
        plain.lastRow += screenRows - oldRows;
        if (plain.lastRow < 1 || plain.lastColumn > screenColumns) plain.lastWasCharacter = false;
        if (plain.wrapPending && screen.column < screenColumns) {
            ++screen.column;  // the line grew: the next character goes beside the last
            plain.wrapPending = false;
        }
        return;
    }
    // The emulator keeps its cursor in its own rows; it goes where the cells moved it.
    std::string move;
    appendCursorMove(move, screen.row, screen.column);
    writeToEmulatorGuarded(move.data(), move.size());
}

void stopEmulation() {
    if (emulation.alternateScreen) switchScreens(false);
    screen.reverseVideo = false;  // the command's screen mode ends with it
    vterm_free(emulation.terminal);
    emulation.terminal = nullptr;
    emulation.state = nullptr;
}

std::string& emulatorReplies() { return emulation.repliesToSend; }

namespace {

// The emulator keeps a copy of each input's text on its stack: it is given
// at most this much at a time.
constexpr size_t emulatorInputLimit = 65536;

}  // namespace

void feedEmulator(const char* bytes, size_t length) {
    if (length == 0) return;
    while (length > emulatorInputLimit) {
        feedEmulator(bytes, emulatorInputLimit);
        bytes += emulatorInputLimit;
        length -= emulatorInputLimit;
    }
    if (plainText.active) {
        size_t taken = writePlainText(bytes, length);
        if (taken == length) return;
        handOverToEmulator();
        bytes += taken;
        length -= taken;
    }
    bool plain = emulation.utf8.remaining == 0 && emulation.sequenceStage == 0;
    for (size_t i = 0; plain && i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        plain = byte < 0x80 && byte != 0x1B && byte != 0x0E && byte != 0x0F;
    }
    if (plain) {
        writeToEmulatorGuarded(bytes, length);
        unsigned char last = static_cast<unsigned char>(bytes[length - 1]);
        emulation.lastPrinted = last >= 0x20 && last < 0x7F;
        return;
    }
    std::string& out = emulation.filtered;
    out.clear();
    for (size_t i = 0; i < length; ++i) filterByte(static_cast<unsigned char>(bytes[i]), out);
    writeToEmulatorGuarded(out.data(), out.size());
}
