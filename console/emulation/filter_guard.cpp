// The guard before the emulator: everything it is given passes here, followed
// as its parser follows it, so that a status request it would answer wrongly
// never reaches it whole and is answered here instead.
#include <string>

#include "console/emulation/input_filter.h"
#include "console/emulation/state.h"

namespace {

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

}  // namespace

void writeToEmulator(std::string& out) {
    if (out.empty()) return;
    writeToEmulatorGuarded(out.data(), out.size());
    out.clear();
}

// The emulator's parser keeps a string's bytes across its inputs only up to
// its last NUL or control: the rest of an input's string part it loses, so
// each input that ends inside a string is given a NUL to end with. An Esc
// inside a string must come in the same input as the byte after it, with no
// NUL, DEL or control between (the parser then takes a length of -1 for the
// string at the "\\"): it is held back until that byte comes, the NULs and
// DELs after it dropped and the controls passed ahead of it.
void writeToEmulatorGuarded(const char* bytes, std::size_t length) {
    using Stage = Emulation::ParserStage;
    Emulation& e = emulation;
    std::string& out = e.guarded;
    out.clear();
    std::size_t from = 0;
    auto passUpTo = [&](std::size_t end) {
        out.append(bytes + from, end - from);
        from = end;
    };
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        bool ends = false;
        if (e.parserStage == Stage::StringEscape) {
            bool control = c < 0x20 && c != 0x18 && c != 0x1A && c != 0x1B;
            if (c == 0x00 || c == 0x7F) {
                passUpTo(i);
                from = i + 1;
                continue;
            }
            if (control) continue;  // acts ahead of the Esc held
            // The Esc held goes just before this byte.
            passUpTo(i);
            out += '\033';
        }
        if (c == 0x00 || c == 0x7F) continue;
        if (c == 0x18 || c == 0x1A) {
            e.parserStage = Stage::Normal;
            continue;
        }
        if (c == 0x1B) {
            if (e.parserStage == Stage::String) {
                passUpTo(i);
                from = i + 1;  // held
                e.parserStage = Stage::StringEscape;
            } else {
                e.parserStage = Stage::Escape;
            }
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
        passUpTo(i);
        from = i + 1;
        out += '\x18';
        vterm_input_write(e.terminal, out.data(), out.size());
        out.clear();
        if (e.repliesToSend.size() < pendingInputLimit) e.repliesToSend += "\033P0$r\033\\";
    }
    passUpTo(length);
    if (e.parserStage == Stage::String || e.parserStage == Stage::StringEscape) out += '\0';
    if (!out.empty()) vterm_input_write(e.terminal, out.data(), out.size());
}
