// The input filter: what the emulator cannot take is changed before it sees
// it. Broken characters become one "?" each, combining marks are joined to
// their cell here, control sequences keep at most the parameters the
// emulator can hold, and a status request it would answer wrongly is
// answered here instead.
#include <string>

#include "console/emulation/glyphs.h"
#include "console/host_reports.h"
#include "console/emulation/state.h"
#include "console/keys/cp437.h"

namespace {

// Whole UTF-8 characters pass unchanged, so that the emulator gives each its
// width (two cells for a wide one); combining marks join the cell of the
// character before them here; broken or overlong characters, surrogates and
// C1 controls become "?". Control sequences keep at most 16 parameters: the
// emulator cannot take more. A parameter keeps at most 9 significant digits:
// the emulator's number overflows beyond 31 bits, and any screen is far
// smaller than the 9-digit number that a longer one stops at.
constexpr int emulatorParameterLimit = 16;
constexpr int emulatorParameterDigits = 9;

}  // namespace

namespace {

// A whole character: its bytes go to the emulator, which gives it its width;
// a combining mark joins the cell of the character before it here, not in the
// emulator: that one loses a mark that comes in a later read after a
// character in the last column. A mark with no character just before the
// cursor is dropped; C1 controls become "?".
void takeCharacter(char32_t character, const std::string& bytes, std::string& out) {
    Emulation& e = emulation;
    if (character < 0xA0) {
        out += '?';
        return;
    }
    if (!isCombiningMark(character)) {
        out += bytes;
        return;
    }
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

// A status request (DECRQSS: Esc P $ q, the setting, ST) for a setting the
// emulator does not know gets the reply "not a valid request" from the
// emulator, but formatted with a number where its format reads a string:
// such a request must never reach it. The filter follows the device string
// as the emulator's parser does (C0 controls act and stay out of it, NUL and
// DEL are skipped, CAN and SUB abandon it, so does Esc with anything but
// "\\"; anything but ASCII is dropped from it, as in a control sequence), and
// where it ends in an unknown request, sends CAN in place of the end, so that
// the emulator drops it, and gives the reply itself.
using DeviceString = Emulation::DeviceString;
constexpr std::size_t deviceRequestKept = 8;  // enough to tell the known settings

bool emulatorAnswersRequest(const std::string& request) {
    if (request.compare(0, 2, "$q") != 0) return true;
    if (request.size() > deviceRequestKept) return false;
    for (const char* known : {"m", "r", "s", " q", "\"q"})
        if (request.compare(2, std::string::npos, known) == 0) return true;
    return false;
}

// The device string ends here (ST or BEL): true when the filter answered it
// and the end is replaced.
bool answerUnknownRequest(std::string& out) {
    Emulation& e = emulation;
    e.deviceString = DeviceString::None;
    if (emulatorAnswersRequest(e.deviceRequest)) return false;
    out += '\x18';
    // What the emulator owes for the bytes before comes first.
    vterm_input_write(e.terminal, out.data(), out.size());
    out.clear();
    if (e.repliesToSend.size() < pendingInputLimit) e.repliesToSend += "\033P0$r\033\\";
    return true;
}

// Follows a device string; true when the byte is taken (dropped or replaced).
bool watchDeviceString(unsigned char byte, std::string& out) {
    Emulation& e = emulation;
    if (byte == 0x18 || byte == 0x1A) {
        e.deviceString = DeviceString::None;
        return false;
    }
    if (e.deviceString == DeviceString::Body) {
        if (byte == 0x1B) e.deviceString = DeviceString::Escape;
        else if (byte == 0x07) return answerUnknownRequest(out);
        else if (byte >= 0x80) return true;
        else if (byte >= 0x20 && byte != 0x7F && e.deviceRequest.size() <= deviceRequestKept)
            e.deviceRequest += static_cast<char>(byte);
        return false;
    }
    // After an Esc inside it: C0 controls act, and they, NUL and DEL keep it so.
    if ((byte < 0x20 && byte != 0x1B) || byte == 0x7F) return false;
    if (byte == '\\' && answerUnknownRequest(out)) {
        e.sequenceStage = 0;
        return true;
    }
    // Anything else ends the string; Esc P starts the next one below.
    e.deviceString = DeviceString::None;
    return false;
}

}  // namespace

namespace {

// Watches the command's operating system commands for a clipboard write
// (52), which goes to the host reports; the bytes go on to the emulator as
// they are either way. The clipboard's limit there is 1 MiB of text.
constexpr std::size_t systemStringLimit = (1u << 20) + 16;

void finishSystemString(Emulation& e) {
    if (!e.systemStringTooLong && e.systemStringText.compare(0, 3, "52;") == 0)
        commandWritesClipboard(e.systemStringText.substr(3));
    e.systemStringText.clear();
    e.systemStringTooLong = false;
}

void watchSystemString(unsigned char byte) {
    using Stage = Emulation::SystemString;
    Emulation& e = emulation;
    switch (e.systemString) {
    case Stage::None:
        if (byte == 0x1B) e.systemString = Stage::AfterEscape;
        return;
    case Stage::AfterEscape:
        e.systemString = byte == ']' ? Stage::Body : byte == 0x1B ? Stage::AfterEscape : Stage::None;
        return;
    case Stage::Body:
        if (byte == 0x07) {
            finishSystemString(e);
            e.systemString = Stage::None;
        } else if (byte == 0x1B) {
            e.systemString = Stage::BodyEscape;
        } else if (byte == 0x18 || byte == 0x1A) {  // cancelled
            e.systemStringText.clear();
            e.systemStringTooLong = false;
            e.systemString = Stage::None;
        } else if (e.systemStringText.size() < systemStringLimit) {
            e.systemStringText += static_cast<char>(byte);
        } else {
            e.systemStringTooLong = true;
        }
        return;
    case Stage::BodyEscape:
        if (byte == '\\') finishSystemString(e);
        e.systemStringText.clear();
        e.systemStringTooLong = false;
        e.systemString = byte == 0x1B ? Stage::AfterEscape : Stage::None;
        return;
    }
}

}  // namespace

void filterByte(unsigned char byte, std::string& out) {
    Emulation& e = emulation;
    watchSystemString(byte);
    if (e.deviceString != DeviceString::None && watchDeviceString(byte, out)) return;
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
    }
    if (byte >= 0x80) {
        e.sequenceStage = 0;
        if (e.utf8.start(byte)) e.utf8Sequence.assign(1, static_cast<char>(byte));
        else out += '?';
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
        if (byte == 'P') {
            e.deviceString = DeviceString::Body;
            e.deviceRequest.clear();
        }
        e.separators = 0;
        e.dropParameters = false;
        e.parameterDigits = 0;
    } else if (e.sequenceStage == 2) {
        if (byte >= 0x40 && byte <= 0x7E) {
            e.sequenceStage = 0;
        } else if (byte >= 0x30 && byte <= 0x3F) {
            if (byte == ';' || byte == ':') {
                e.parameterDigits = 0;
                if (++e.separators >= emulatorParameterLimit) e.dropParameters = true;
            }
            if (e.dropParameters) return;
            bool significant = (byte >= '1' && byte <= '9') || (byte == '0' && e.parameterDigits > 0);
            if (significant && ++e.parameterDigits > emulatorParameterDigits) return;
        }
    }
    out += static_cast<char>(byte);
}
