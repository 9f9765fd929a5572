// Escape and control sequences as the input filter hands them on, whole: the
// scroll regions of fewer than two lines dropped, the old alternate screen
// (47) as the emulator's 1047, a repeat with nothing just before it dropped,
// concealed text (which the emulator does not know) tracked, and the
// character sets that DECSC saves and DECRC restores, which the emulator
// leaves out.
#include <string>

#include "console/emulation/input_filter.h"
#include "console/emulation/state.h"
#include "console/model/screen.h"

namespace {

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

}  // namespace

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
