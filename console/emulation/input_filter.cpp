// The input filter: what the emulator cannot take is changed before it sees
// it. Characters without a CP437 code become one "?" each, and control
// sequences keep at most the parameters the emulator can hold.
#include <string>

#include "console/emulation/state.h"
#include "console/keys/cp437.h"

namespace {

// Characters without a CP437 code become "?" before the emulator sees them,
// so that each takes one cell; the bytes of the rest pass unchanged. Control
// sequences keep at most 16 parameters: the emulator cannot take more.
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
                if (unicodeToCp437(character) >= 0) out += sequence;
                else out += '?';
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
