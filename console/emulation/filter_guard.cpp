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
