// The input filter: what the emulator cannot take, or takes otherwise than
// a terminal does, is changed before it sees it, one byte at a time. Whole
// UTF-8 characters pass unchanged, so that the emulator gives each its width
// (two cells for a wide one); broken or overlong characters, surrogates and
// C1 controls become one "?" each; combining marks are joined to their cell
// here; control sequences keep at most the parameters the emulator can hold
// and are held until their final byte, so that the few the emulator gets
// wrong are mended whole (filter_sequences.cpp). What reaches the emulator
// passes filter_guard.cpp; the clipboard's writes are watched on the way
// (filter_clipboard.cpp).
#include <string>

#include "console/emulation/glyphs.h"
#include "console/emulation/input_filter.h"
#include "console/emulation/state.h"
#include "console/keys/cp437.h"
#include "console/model/screen.h"

namespace {

constexpr unsigned char escape = 0x1B, cancel = 0x18, substitute = 0x1A;
constexpr unsigned char shiftOut = 0x0E, shiftIn = 0x0F;

// A whole character: its bytes go to the emulator, which gives it its width;
// a combining mark joins the cell of the character before it here, not in the
// emulator: that one loses a mark that comes in a later read after a
// character in the last column. A mark with no character just before the
// cursor is dropped; C1 controls become "?".
void takeCharacter(char32_t character, const std::string& bytes, std::string& out) {
    Emulation& e = emulation;
    if (character < 0xA0) {
        out += '?';
        e.lastPrinted = true;
        return;
    }
    if (!isCombiningMark(character)) {
        out += bytes;
        e.lastPrinted = true;
        return;
    }
    writeToEmulator(out);
    VTermPos cursor;
    vterm_state_get_cursorpos(e.state, &cursor);
    const VTermPos& last = e.lastGlyphPosition;
    bool follows = e.lastGlyphTerminal == e.terminal && cursor.row == last.row &&
                   (cursor.col == last.col + e.lastGlyphWidth ||
                    (cursor.col == last.col && last.col + e.lastGlyphWidth >= screenColumns));
    if (follows && e.lastGlyphCount < VTERM_MAX_CHARS_PER_CELL &&
        cellAt(last.row + 1, last.col + 1).code == e.lastGlyphCode) {
        e.lastGlyphCharacters[e.lastGlyphCount++] = character;
        e.lastGlyphCode = cellCodeFor(e.lastGlyphCharacters, e.lastGlyphCount);
        putCell(last.row + 1, last.col + 1, static_cast<std::uint8_t>(e.lastGlyphCode),
                cellAt(last.row + 1, last.col + 1).attribute);
    }
}

void takeControl(unsigned char byte) {
    if (byte == shiftOut) emulation.characterSets.shifted = 1;
    if (byte == shiftIn) emulation.characterSets.shifted = 0;
    emulation.lastPrinted = false;
}

}  // namespace

void filterByte(unsigned char byte, std::string& out) {
    Emulation& e = emulation;
    watchSystemString(byte);
    // Inside a control sequence only ASCII counts; anything else is dropped,
    // so that the emulator and the count of parameters agree.
    if (e.sequenceStage == 2 && byte >= 0x80) return;
    // UTF-8 by the console's one decoder: a byte that breaks a character
    // makes it one "?" and then counts as itself.
    if (e.utf8.remaining > 0) {
        Utf8Decoder::Step step = e.utf8.next(byte);
        if (step != Utf8Decoder::Step::Broken) {
            e.utf8Sequence += static_cast<char>(byte);
            if (step == Utf8Decoder::Step::Done) takeCharacter(e.utf8.value, e.utf8Sequence, out);
            return;
        }
        out += '?';
        e.lastPrinted = true;
    }
    if (byte >= 0x80) {
        // Ends an escape sequence under way. The emulator would skip the
        // byte and go on with the escape, so that what follows ("[" and
        // digits, say) would be a sequence there and text here: CAN ends it
        // there too, unseen.
        if (e.sequenceStage == 1) {
            out += '\x18';
            e.sequence.clear();
        }
        e.sequenceStage = 0;
        if (e.utf8.start(byte)) {
            e.utf8Sequence.assign(1, static_cast<char>(byte));
        } else {
            out += '?';
            e.lastPrinted = true;
        }
        return;
    }
    if (byte == escape) {
        // A new escape ends the one under way, as in the emulator. Whether
        // a character was printed just before counts at the sequence's end.
        // The emulator drops the one under way unseen, so the bytes held of
        // it go nowhere: passed on without their end, they would leave the
        // emulator inside that sequence while the filter is past it.
        if (!e.sequence.empty()) e.lastPrinted = false;
        e.sequence.assign(1, '\033');
        e.sequenceStage = 1;
        e.escapeIntermediate = 0;
        return;
    }
    if (byte < 0x20 || byte == 0x7F) {
        if (e.sequenceStage != 0 && (byte == cancel || byte == substitute)) {
            out += e.sequence;  // the emulator drops what it had of the sequence
            e.sequence.clear();
            e.sequenceStage = 0;
        }
        // The emulator acts on other control codes inside a sequence and goes
        // on with it: they go ahead of the sequence held.
        takeControl(byte);
        out += static_cast<char>(byte);
        return;
    }
    if (e.sequenceStage == 0) {
        out += static_cast<char>(byte);
        e.lastPrinted = true;
        return;
    }
    if (e.sequenceStage == 1) {
        // Intermediates (space to "/") keep the escape going, as the emulator reads it.
        if (byte <= 0x2F) {
            if (e.escapeIntermediate == 0) e.escapeIntermediate = static_cast<char>(byte);
            if (e.sequence.size() < heldSequenceLimit) e.sequence += static_cast<char>(byte);
            return;
        }
        if (byte == '[') {
            // Intermediates before the "[" count for nothing in the emulator.
            e.sequence = "\033[";
            e.sequenceStage = 2;
            e.separators = 0;
            e.dropParameters = false;
            e.parameterDigits = 0;
            e.parameterZero = false;
            return;
        }
        finishEscape(byte, out);
        return;
    }
    // Inside a control sequence.
    if (byte >= 0x40 && byte <= 0x7E) {
        finishControlSequence(byte, out);
        return;
    }
    if (byte >= 0x30 && byte <= 0x3F) {
        if (byte == ';' || byte == ':') {
            e.parameterDigits = 0;
            e.parameterZero = false;
            if (++e.separators >= emulatorParameterLimit) e.dropParameters = true;
        }
        if (e.dropParameters) return;
        if (byte == '0' && e.parameterDigits == 0) {
            if (e.parameterZero) return;
            e.parameterZero = true;
        }
        bool significant = (byte >= '1' && byte <= '9') || (byte == '0' && e.parameterDigits > 0);
        if (significant && ++e.parameterDigits > emulatorParameterDigits) return;
    }
    if (e.sequence.size() < heldSequenceLimit) e.sequence += static_cast<char>(byte);
}
