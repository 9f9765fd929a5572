// The input filter: what the emulator cannot take, or takes otherwise than
// a terminal does, is changed before it sees it. Broken characters become one
// "?" each, combining marks are joined to their cell here, control sequences
// keep at most the parameters the emulator can hold and are held until their
// final byte, so that the few the emulator gets wrong are mended whole:
// scroll regions of fewer than two lines, the old alternate screen (47), a
// repeat with nothing just before it, concealed text, and the character sets
// that DECSC saves; a status request it would answer wrongly is answered
// here instead.
#include <string>

#include "console/emulation/glyphs.h"
#include "console/host/host_reports.h"
#include "console/emulation/state.h"
#include "console/keys/cp437.h"
#include "console/model/screen.h"

namespace {

// Whole UTF-8 characters pass unchanged, so that the emulator gives each its
// width (two cells for a wide one); combining marks join the cell of the
// character before them here; broken or overlong characters, surrogates and
// C1 controls become "?". Control sequences keep at most 16 parameters: the
// emulator cannot take more. A parameter keeps at most 9 significant digits
// (the emulator's number overflows beyond 31 bits, and any screen is far
// smaller than the 9-digit number that a longer one stops at) and one
// leading zero, which bounds what a held sequence can grow to.
constexpr int emulatorParameterLimit = 16;
constexpr int emulatorParameterDigits = 9;
constexpr std::size_t heldSequenceLimit = 256;  // leaders and intermediates past it are dropped

constexpr unsigned char escape = 0x1B, cancel = 0x18, substitute = 0x1A;
constexpr unsigned char shiftOut = 0x0E, shiftIn = 0x0F;

void writeToEmulator(std::string& out) {
    if (out.empty()) return;
    writeToEmulatorGuarded(out.data(), out.size());
    out.clear();
}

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

// A status request (DECRQSS: Esc P $ q, the setting, ST) for a setting the
// emulator does not know gets the reply "not a valid request" from the
// emulator, but formatted with a number where its format reads a string:
// such a request must never reach it. So everything the emulator is given
// passes writeToEmulatorGuarded, which follows it as the emulator's parser
// does (C0 controls act and stay out of a string, NUL and DEL are skipped,
// CAN and SUB abandon a sequence or string, so does Esc with anything but
// "\\"), and where a device string ends in an unknown request, gives CAN in
// place of its end, so that the emulator drops it, and the reply itself.
constexpr std::size_t deviceRequestKept = 8;  // enough to tell the known settings

bool emulatorAnswersRequest(const std::string& request) {
    if (request.compare(0, 2, "$q") != 0) return true;
    if (request.size() > deviceRequestKept) return false;
    for (const char* known : {"m", "r", "s", " q", "\"q"})
        if (request.compare(2, std::string::npos, known) == 0) return true;
    return false;
}

// Concealment is the filter's to track; the pen changes in order with the
// output, so what came before is written first.
void setConcealed(bool concealed, std::string& out) {
    if (emulation.pen.concealed == concealed) return;
    writeToEmulator(out);
    emulation.pen.concealed = concealed;
    updatePenAttribute();
}

// ---- The character sets, which the emulator's DECRC does not restore --------

void appendShift(std::string& out, int set) {
    static const char* const shifts[] = {"\x0f", "\x0e", "\033n", "\033o"};
    out += shifts[set & 3];
}

void restoreCharacterSets(std::string& out) {
    Emulation& e = emulation;
    for (int set = 0; set < 4; ++set) {
        if (e.characterSets.designated[set] == e.savedCharacterSets.designated[set]) continue;
        out += '\033';
        out += "()*+"[set];
        out += e.savedCharacterSets.designated[set];
    }
    if (e.characterSets.shifted != e.savedCharacterSets.shifted) appendShift(out, e.savedCharacterSets.shifted);
    e.characterSets = e.savedCharacterSets;
}

void takeControl(unsigned char byte) {
    if (byte == shiftOut) emulation.characterSets.shifted = 1;
    if (byte == shiftIn) emulation.characterSets.shifted = 0;
    emulation.lastPrinted = false;
}

void finishEscape(unsigned char final, std::string& out) {
    Emulation& e = emulation;
    e.sequenceStage = 0;
    e.lastPrinted = false;
    char intermediate = e.escapeIntermediate;
    if (intermediate == 0 && final == 'c') {  // a full reset
        setConcealed(false, out);
        e.characterSets = e.savedCharacterSets = CharacterSets();
    }
    out += e.sequence;
    out += static_cast<char>(final);
    e.sequence.clear();
    if (intermediate >= '(' && intermediate <= '+') {
        // The sets the emulator knows; it keeps the old one for any other.
        if (final == '0' || final == 'A' || final == 'B')
            e.characterSets.designated[intermediate - '('] = static_cast<char>(final);
    } else if (intermediate == 0) {
        if (final == '7') e.savedCharacterSets = e.characterSets;
        if (final == '8') restoreCharacterSets(out);
        if (final == 'n') e.characterSets.shifted = 2;
        if (final == 'o') e.characterSets.shifted = 3;
    }
}

// ---- Control sequences, taken whole ------------------------------------------------

struct Parameter {
    long value;
    bool missing;
    bool more;  // a sub-parameter (after ":") follows
};

struct ControlSequence {
    std::string leader;
    Parameter parameters[emulatorParameterLimit + 1];
    int count = 0;
    std::string intermediates;
    bool wellFormed = true;
};

ControlSequence parseSequence(const std::string& held) {
    ControlSequence parsed;
    std::size_t at = 2;  // after Esc [
    while (at < held.size() && held[at] >= 0x3C && held[at] <= 0x3F) parsed.leader += held[at++];
    Parameter current{0, true, false};
    bool any = false;
    for (; at < held.size() && held[at] >= 0x30 && held[at] <= 0x3B; ++at) {
        char byte = held[at];
        any = true;
        if (byte == ';' || byte == ':') {
            current.more = byte == ':';
            if (parsed.count < emulatorParameterLimit) parsed.parameters[parsed.count++] = current;
            current = {0, true, false};
        } else {
            current.value = current.value * 10 + (byte - '0');
            current.missing = false;
        }
    }
    if (any && parsed.count < emulatorParameterLimit + 1) parsed.parameters[parsed.count++] = current;
    for (; at < held.size() && held[at] >= 0x20 && held[at] <= 0x2F; ++at) parsed.intermediates += held[at];
    parsed.wellFormed = at == held.size();
    return parsed;
}

void appendParameters(std::string& out, const ControlSequence& sequence) {
    for (int i = 0; i < sequence.count; ++i) {
        const Parameter& parameter = sequence.parameters[i];
        if (!parameter.missing) out += std::to_string(parameter.value);
        if (i + 1 < sequence.count) out += parameter.more ? ':' : ';';
    }
}

// Whether SGR leaves the text concealed, walking the parameters as the
// emulator does (a colour's parameters are not attributes).
bool concealedAfter(const ControlSequence& sgr, bool concealed) {
    if (sgr.count == 0) return false;
    int i = 0;
    while (i < sgr.count) {
        const Parameter& parameter = sgr.parameters[i];
        long value = parameter.missing ? 0 : parameter.value;
        if (value == 0 || value == 28) concealed = false;
        if (value == 8) concealed = true;
        if (value == 38 || value == 48) {
            long palette = i + 1 < sgr.count && !sgr.parameters[i + 1].missing ? sgr.parameters[i + 1].value : -1;
            int rest = sgr.count - i - 2;
            int taken = palette == 2 ? (rest < 3 ? (rest > 0 ? rest : 0) : 3) : palette == 5 ? (rest > 0 ? 1 : 0) : 0;
            i += 1 + taken;
        }
        while (i < sgr.count && sgr.parameters[i++].more) {
        }
    }
    return concealed;
}

void finishControlSequence(unsigned char final, std::string& out) {
    Emulation& e = emulation;
    e.sequenceStage = 0;
    bool printedBefore = e.lastPrinted;
    e.lastPrinted = false;
    std::string held;
    held.swap(e.sequence);
    ControlSequence sequence = parseSequence(held);
    bool plain = sequence.wellFormed && sequence.leader.empty() && sequence.intermediates.empty();
    if (plain && final == 'r') {
        // DECSTBM as xterm takes it: the bottom defaults to the last row and
        // stops there; a region of fewer than two lines is ignored.
        const Parameter* parameters = sequence.parameters;
        long top = sequence.count < 1 || parameters[0].missing || parameters[0].value == 0 ? 1 : parameters[0].value;
        long bottom = sequence.count < 2 || parameters[1].missing || parameters[1].value == 0 ? screenRows
                                                                                               : parameters[1].value;
        if (bottom > screenRows) bottom = screenRows;
        if (bottom <= top) return;
        out += "\033[" + std::to_string(top) + ';' + std::to_string(bottom) + 'r';
        return;
    }
    if (plain && final == 'b' && !printedBefore) return;  // a repeat of nothing just printed
    if (plain && final == 'm') setConcealed(concealedAfter(sequence, e.pen.concealed), out);
    if (sequence.wellFormed && sequence.leader.empty() && sequence.intermediates == "!" && final == 'p') {
        setConcealed(false, out);  // a soft reset
        e.characterSets = CharacterSets();
    }
    if (sequence.wellFormed && sequence.leader == "?" && sequence.intermediates.empty() &&
        (final == 'h' || final == 'l')) {
        // Mode 47, the old alternate screen, is the emulator's 1047; 1048
        // and 1049 save and restore the character sets with the cursor.
        bool savesCursor = false;
        for (int i = 0; i < sequence.count; ++i) {
            Parameter& parameter = sequence.parameters[i];
            if (!parameter.missing && parameter.value == 47) parameter.value = 1047;
            if (!parameter.missing && (parameter.value == 1048 || parameter.value == 1049)) savesCursor = true;
        }
        out += "\033[?";
        appendParameters(out, sequence);
        out += static_cast<char>(final);
        if (savesCursor && final == 'h') e.savedCharacterSets = e.characterSets;
        if (savesCursor && final == 'l') restoreCharacterSets(out);
        return;
    }
    out += held;
    out += static_cast<char>(final);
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
        // Ends an escape sequence under way, as it does in the emulator.
        if (e.sequenceStage == 1) {
            out += e.sequence;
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

void writeToEmulatorGuarded(const char* bytes, std::size_t length) {
    using Stage = Emulation::ParserStage;
    Emulation& e = emulation;
    std::size_t from = 0;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        bool ends = false;
        if (c == 0x00 || c == 0x7F) continue;
        if (c == 0x18 || c == 0x1A) {
            e.parserStage = Stage::Normal;
            continue;
        }
        if (c == 0x1B) {
            e.parserStage = e.parserStage == Stage::String ? Stage::StringEscape : Stage::Escape;
            continue;
        }
        if (c == 0x07 && e.parserStage == Stage::String) {
            ends = true;
        } else if (c < 0x20) {
            continue;  // acts, and is no part of a string
        } else if (e.parserStage == Stage::StringEscape && c == '\\') {
            ends = true;
        } else {
            if (e.parserStage == Stage::StringEscape) e.parserStage = Stage::Escape;
            switch (e.parserStage) {
            case Stage::Escape:
                if (c == 'P' || c == ']') {
                    e.parserStage = Stage::String;
                    e.stringIsDevice = c == 'P';
                    e.deviceRequest.clear();
                } else if (c == '[') {
                    e.parserStage = Stage::ControlSequence;
                } else if (c >= 0x30 && c <= 0x7E) {
                    e.parserStage = Stage::Normal;
                }
                break;
            case Stage::ControlSequence:
                if (c < 0x20 || c > 0x3F) e.parserStage = Stage::Normal;
                break;
            case Stage::String:
                if (e.stringIsDevice && e.deviceRequest.size() <= deviceRequestKept)
                    e.deviceRequest += static_cast<char>(c);
                break;
            default:
                break;
            }
        }
        if (!ends) continue;
        e.parserStage = Stage::Normal;
        if (!e.stringIsDevice || emulatorAnswersRequest(e.deviceRequest)) continue;
        // The bytes before it, then CAN for its end: what the emulator owes
        // for them comes first, then this reply.
        vterm_input_write(e.terminal, bytes + from, i - from);
        vterm_input_write(e.terminal, "\x18", 1);
        from = i + 1;
        if (e.repliesToSend.size() < pendingInputLimit) e.repliesToSend += "\033P0$r\033\\";
    }
    if (from < length) vterm_input_write(e.terminal, bytes + from, length - from);
}
