// Bracketed paste in the key decoder: its start and end markers, an end
// marker inside the paste told from the paste's end, a paste that never ends
// left after a silence, the keys a paste may hold (text, Tabs, line ends; a
// stand-in for its control keys at the prompt), and a refused paste's rest
// dropped.
#include "console/keys/key_decoder.h"

#include <algorithm>

#include "console/keys/pc_keys.h"

namespace {

const std::string pasteStart = "\033[200~";
const std::string pasteEnd = "\033[201~";
// A paste whose end marker never comes ends after this much silence, so that
// typing afterwards is typing again.
constexpr long long pasteSilenceMs = 2000;

static_assert(pastedStrayEndScanCode == 253, "pastedStrayEndKey is the stray end's key");

}  // namespace

void KeyDecoder::endSilentPaste(long long nowMs) {
    if (pasting && nowMs - lastFeedMs > pasteSilenceMs) pasting = droppingPaste = false;
    lastFeedMs = nowMs;
}

bool KeyDecoder::takePasteMarker() {
    if (sequence != pasteStart && sequence != pasteEnd) return false;
    escapeInPaste = false;  // the Esc was the marker's
    if (sequence == pasteEnd && pasting && !recorded) {
        pasteEndPending = true;
        pasteEndMs = lastFeedMs;
        return true;
    }
    markPaste(sequence == pasteStart);
    return true;
}

void KeyDecoder::markPaste(bool start) {
    pasting = start;
    droppingPaste = false;
    if (pasting && !recorded) refusingPaste = false;  // a paste of its own
    pastedCarriageReturn = false;
    KeyStroke marker;
    marker.name = pasting ? KeyName::PasteStart : KeyName::PasteEnd;
    pushReport(marker);
}

// An end marker followed by another before any start marker was pasted text
// (a paste that holds the marker, which would end it early): the paste goes
// on to the second. One followed by a start marker, or by nothing more within
// the timeout, ended the paste. Bytes beyond the limit with neither are no
// typing: the paste goes on.
bool KeyDecoder::decidePasteEnd(bool timedOut) {
    std::size_t end = heldAfterPasteEnd.find(pasteEnd);
    std::size_t start = heldAfterPasteEnd.find(pasteStart);
    bool stray;
    if (end != std::string::npos && end < start) stray = true;
    else if (start != std::string::npos) stray = false;
    else if (heldAfterPasteEnd.size() >= heldAfterPasteEndLimit) stray = true;
    else if (timedOut) stray = false;
    else return false;
    pasteEndPending = false;
    if (stray) pushStrayPasteEnd();
    else markPaste(false);
    return true;
}

// Whether the paste ended is known once a sequence's timeout has passed with
// nothing more after its end marker: while bytes keep coming at a paste's
// pace (a paste that holds a marker, arriving in pieces over a slow link),
// the wait goes on, so that the rest of such a paste is never typing. Keys a
// person types come further apart, and the held bytes' limit bounds it.
long long KeyDecoder::pasteEndQuietSinceMs() const {
    return heldAfterPasteEnd.empty() ? pasteEndMs : std::max(pasteEndMs, heldLastMs);
}

// The bytes held are decoded as of when the last of them came, so that an
// Esc among them waits no longer than it would have.
void KeyDecoder::settlePasteEnd() {
    decidePasteEnd(true);
    std::string held = std::move(heldAfterPasteEnd);
    heldAfterPasteEnd.clear();
    decode(held.data(), held.size(), heldLastMs);
}

// A command's paste simply goes on without the stray marker, so that the
// command's own paste is not ended early either; at the prompt, one key
// stands for it, so that the prompt refuses the paste and says why.
void KeyDecoder::pushStrayPasteEnd() { pushPasteStandIn(pastedStrayEndKey); }

// One stand-in key for a paste's run of what the prompt refuses it for, and
// none for a command's paste, which goes on without it.
void KeyDecoder::pushPasteStandIn(const std::string& standIn) {
    if (diverted || droppingPaste) return;
    if (!keys.empty() && keys.back().pasted && keys.back().text == standIn) return;
    if (!admittedToPrompt(true)) return;
    KeyStroke stroke;
    stroke.name = KeyName::Bytes;
    keys.push_back({standIn, stroke, true});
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
    pushPasteStandIn(pastedControlKey);
}

void KeyDecoder::dropRestOfPaste() {
    while (!keys.empty() && keys.front().pasted) keys.pop_front();
    if (pasting) droppingPaste = true;
}

bool KeyDecoder::pasteStillComing(long long nowMs) const {
    return pasting && !recorded && nowMs - lastFeedMs <= pasteSilenceMs;
}
