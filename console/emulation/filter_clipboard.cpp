// The clipboard's writes in a command's output: its operating system commands
// are followed for OSC 52, which goes to the host reports; the bytes go on to
// the emulator as they are either way.
#include <string>

#include "console/emulation/input_filter.h"
#include "console/emulation/state.h"
#include "console/host/host_reports.h"

namespace {

// The clipboard's limit in the host reports is 1 MiB of text.
constexpr std::size_t systemStringLimit = (1u << 20) + 16;

void finishSystemString(Emulation& e) {
    if (!e.systemStringTooLong && e.systemStringText.compare(0, 3, "52;") == 0)
        commandWritesClipboard(e.systemStringText.substr(3));
    e.systemStringText.clear();
    e.systemStringTooLong = false;
}

}  // namespace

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
