// The input filter: what the emulator cannot take is changed before it sees
// it. Broken characters become one "?" each, combining marks are joined to
// their cell here, and control sequences keep at most the parameters the
// emulator can hold.
#include <string>

#include "console/emulation/glyphs.h"
#include "console/emulation/state.h"
#include "console/keys/cp437.h"

namespace {

// Whole UTF-8 characters pass unchanged, so that the emulator gives each its
// width (two cells for a wide one); combining marks join the cell of the
// character before them here; broken or overlong characters, surrogates and
// C1 controls become "?". Control sequences keep at most 16 parameters: the
// emulator cannot take more.
constexpr int emulatorParameterLimit = 16;

}  // namespace

void filterByte(unsigned char byte, std::string& out) {
    Emulation& e = emulation;
    // Inside a control sequence only ASCII counts; anything else is dropped,
    // so that the emulator and the count of parameters agree.
    if (e.sequenceStage == 2 && byte >= 0x80) return;
    if (e.utf8Pending > 0) {
        if ((byte & 0xC0) == 0x80) {
            e.utf8Sequence += static_cast<char>(byte);
            if (--e.utf8Pending == 0) {
                const std::string& sequence = e.utf8Sequence;
                unsigned char lead = static_cast<unsigned char>(sequence[0]);
                char32_t character = sequence.size() == 2   ? (lead & 0x1F)
                                     : sequence.size() == 3 ? (lead & 0x0F)
                                                            : (lead & 0x07);
                for (size_t k = 1; k < sequence.size(); ++k)
                    character = (character << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
                static constexpr char32_t shortestAbove[5] = {0, 0, 0x80, 0x800, 0x10000};
                bool valid = character >= shortestAbove[sequence.size()] && character <= 0x10FFFF &&
                             (character < 0xD800 || character > 0xDFFF) && character >= 0xA0;
                if (!valid) {
                    out += '?';
                } else if (!isCombiningMark(character)) {
                    out += sequence;
                } else {
                    // A mark joins the character before it here, not in the
                    // emulator: that one loses a mark that comes in a later
                    // read after a character in the last column. A mark with
                    // no character just before the cursor is dropped.
                    if (!out.empty()) {
                        vterm_input_write(e.terminal, out.data(), out.size());
                        out.clear();
                    }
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
            }
            return;
        }
        out += '?';  // a broken character
        e.utf8Pending = 0;
    }
    if (byte >= 0x80) {
        e.sequenceStage = 0;
        if (byte >= 0xC2 && byte <= 0xF4) {
            e.utf8Pending = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
            e.utf8Sequence.assign(1, static_cast<char>(byte));
        } else {
            out += '?';
        }
        return;
    }
    if (byte == 0x1B) {
        e.sequenceStage = 1;
    } else if (byte < 0x20 || byte == 0x7F) {
        // The emulator acts on control codes inside a sequence and goes on with it.
    } else if (e.sequenceStage == 1) {
        // Intermediates (space to "/") keep the escape going, as the emulator reads it.
        if (byte >= 0x20 && byte <= 0x2F) {
            out += static_cast<char>(byte);
            return;
        }
        e.sequenceStage = byte == '[' ? 2 : 0;
        e.separators = 0;
        e.dropParameters = false;
    } else if (e.sequenceStage == 2) {
        if (byte >= 0x40 && byte <= 0x7E) {
            e.sequenceStage = 0;
        } else if (byte >= 0x30 && byte <= 0x3F) {
            if ((byte == ';' || byte == ':') && ++e.separators >= emulatorParameterLimit) e.dropParameters = true;
            if (e.dropParameters) return;
        }
    }
    out += static_cast<char>(byte);
}
