// Bracketed paste in the key decoder: its start and end markers, a paste that
// never ends left after a silence, the keys a paste may hold (text, Tabs, line
// ends; a stand-in for its control keys at the prompt), and a refused paste's
// rest dropped.
#include "console/keys/key_decoder.h"

#include "console/keys/pc_keys.h"

namespace {

const std::string pasteStart = "\033[200~";
const std::string pasteEnd = "\033[201~";
// A paste whose end marker never comes ends after this much silence, so that
// typing afterwards is typing again.
constexpr long long pasteSilenceMs = 2000;

}  // namespace

void KeyDecoder::endSilentPaste(long long nowMs) {
    if (pasting && nowMs - lastFeedMs > pasteSilenceMs) pasting = droppingPaste = false;
    lastFeedMs = nowMs;
}

bool KeyDecoder::takePasteMarker() {
    if (sequence != pasteStart && sequence != pasteEnd) return false;
    escapeInPaste = false;  // the Esc was the marker's
    pasting = sequence == pasteStart;
    droppingPaste = false;
    if (pasting && !recorded) refusingPaste = false;  // a paste of its own
    pastedCarriageReturn = false;
    KeyStroke marker;
    marker.name = pasting ? KeyName::PasteStart : KeyName::PasteEnd;
    pushReport(marker);
    return true;
}

// A pasted block is text: its characters, Tabs and line ends are kept. Every
// other key (Esc, Backspace, a cursor key) is dropped from it; at the prompt,
// where a paste becomes lines to run, one pastedControlScanCode key stands
// for them, so that the prompt refuses the paste rather than run it changed.
bool KeyDecoder::keepPastedKey(std::string& text, KeyStroke& stroke) {
    if (escapeInPaste) pushPastedControl();
    if (droppingPaste) return false;
    bool refused = text.size() > 2 && static_cast<unsigned char>(text[1]) == refusedKeyScanCode;
    unsigned char code = static_cast<unsigned char>(text[0]);
    if (text.size() != 1 && !refused) code = 0;
    if (!refused && code < 32 && code != 9 && code != 13) {
        if (diverted || (!keys.empty() && keys.back().pasted && keys.back().text == pastedControlKey)) return false;
        text = pastedControlKey;
        stroke = KeyStroke();
        stroke.name = KeyName::Bytes;
    }
    return true;
}

void KeyDecoder::pushPastedControl() {
    escapeInPaste = false;
    if (diverted || droppingPaste) return;
    if (!keys.empty() && keys.back().pasted && keys.back().text == pastedControlKey) return;
    if (!admittedToPrompt(true)) return;
    KeyStroke control;
    control.name = KeyName::Bytes;
    keys.push_back({pastedControlKey, control, true});
}

void KeyDecoder::dropRestOfPaste() {
    while (!keys.empty() && keys.front().pasted) keys.pop_front();
    if (pasting) droppingPaste = true;
}

bool KeyDecoder::pasteStillComing(long long nowMs) const {
    return pasting && !recorded && nowMs - lastFeedMs <= pasteSilenceMs;
}
