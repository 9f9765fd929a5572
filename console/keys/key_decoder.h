// The key decoder: turns the bytes a POSIX terminal sends into keys, escape
// sequences, UTF-8, torn reads and bracketed paste included; keys read back
// later are decoded as of when they were typed. Each key comes as the text
// that pollKey makes its key of (one CP437 character, or "\0" and a PC scan
// code; a character outside CP437, and bytes that are no UTF-8, are "\0" and
// refusedKeyScanCode with their bytes after them) and as the key stroke that a command's terminal
// takes. While a command runs, the keys and the reports (the mouse, focus, a
// paste's start and end) go to the command's queue instead of the prompt's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "console/keys/cp437.h"
#include "console/keys/key_stroke.h"

// One key in both forms; text is empty for a key the prompt has no code for
// (Ctrl-Space, Shift-Tab's Ctrl form aside) and for reports.
struct DecodedKey {
    std::string text;
    KeyStroke stroke;
    bool pasted = false;
};

class KeyDecoder {
public:
    // How long a lone Esc or an unfinished sequence waits for its next byte.
    static constexpr int sequenceTimeoutMs = 25;
    // Keys beyond this many waiting are dropped, so a key storm cannot grow memory.
    static constexpr std::size_t maxKeys = 65536;  // a pasted script of some thousand lines
    // Of them, pasted keys take all but this many: typed keys always find room
    // behind a paste. A paste that does not fit is refused whole: its keys
    // leave the queue, the rest of it is dropped as it comes, and one refused
    // key (pasteRefusedKey) takes its place.
    static constexpr std::size_t typedKeysReserved = 1024;
    // The refused key with no bytes after it: a paste refused whole.
    static inline const std::string pasteRefusedKey = std::string("\0\xff", 2);  // scan code 255
    // What stands for the control characters of a paste at the prompt.
    static inline const std::string pastedControlKey = std::string("\0\xfe", 2);  // scan code 254
    // What stands, at the prompt, for a paste's end marker inside the paste.
    static inline const std::string pastedStrayEndKey = std::string("\0\xfd", 2);  // scan code 253
    // Bytes held after a paste's end marker, while it is not yet known to be
    // the paste's end, beyond which it is taken to be none: no one types this
    // many keys within a sequence's timeout.
    static constexpr std::size_t heldAfterPasteEndLimit = maxKeys;
    // The longest escape sequence kept; longer ones are skipped to their end.
    static constexpr std::size_t maxSequenceLength = 64;

    // Bytes read from the terminal at monotonic time nowMs; finished keys go
    // to the queue. A pending sequence that has timed out by nowMs is
    // resolved first.
    void feed(const char* bytes, std::size_t count, long long nowMs);
    // Bytes read earlier, at whenMs, and decoded only now (keys a command
    // left unread): they join only bytes that came within the timeout of
    // them. pasted says they were pasted text; their paste markers are gone.
    void feedRecorded(const char* bytes, std::size_t count, long long whenMs, bool pasted);
    // Resolves a pending Esc or sequence at once, as its timeout would: keys
    // that are old cannot be waiting for more of themselves.
    void settle();
    // A pending Esc or unfinished sequence whose last byte is at least the
    // timeout old is resolved: a lone Esc gives 27, Esc O and Esc P give
    // Alt+O and Alt+P, other partial sequences are dropped. So is a paste's
    // end marker that long old (the bytes after it are decoded then).
    void expire(long long nowMs);
    // Milliseconds until the pending sequence or paste end expires (0:
    // expire would resolve it now), or -1 if nothing is pending.
    int millisecondsUntilExpiry(long long nowMs) const;
    // A key string from terminfo: an escape sequence and the scan code it
    // stands for. It wins over the built-in table. Strings that do not start
    // with Esc are ignored: a single control byte is a key of its own.
    void addSequence(const std::string& bytes, int scanCode);

    bool hasKey() const;
    std::string peekKey() const;  // oldest key text, empty if none
    std::string takeKey();        // removes and returns it, empty if none
    DecodedKey takeDecodedKey();  // the same with its key stroke
    bool peekIsPasted() const;    // the oldest key came in a paste
    std::size_t keyCount() const;
    // Puts a key text back at the end of the queue, as if it had just been
    // decoded (keys held for a command that never asked for them).
    void putBack(const std::string& key, bool pasted = false);
    void putBack(const DecodedKey& key);
    // While a command runs, what is decoded goes to its queue (nullptr: to
    // the prompt's again). Keys without a text and reports reach only it.
    void divertTo(std::deque<DecodedKey>* commandKeys) { diverted = commandKeys; }
    // While the host terminal reports the mouse, CSI M is the start of a
    // report in its original form (three bytes follow), not a key.
    void setMouseReportsOn(bool on) { mouseReportsOn = on; }
    // The byte the host terminal's Backspace sends besides DEL (terminfo's
    // kbs); otherwise a lone BS is Ctrl-H (both are Backspace at the prompt).
    void setBackspaceByte(unsigned char byte) { backspaceByte = byte; }
    // While on, hasKey, peekKey and takeKey see typed keys only: pasted
    // ones keep their places in the queue for a later reader.
    void setTypedKeysOnly(bool on) { typedOnly = on; }
    // Drops the pasted keys at the front of the queue and, if a paste is
    // still coming in, the rest of it up to its end marker.
    void dropRestOfPaste();
    bool isPasting() const { return pasting; }
    // A paste's end marker waits to show whether it ended the paste.
    bool pasteEndIsPending() const { return pasteEndPending; }
    // A paste has begun and its end has not come, nor has the terminal been
    // silent for as long as a paste's end may take.
    bool pasteStillComing(long long nowMs) const;
    // Whether a paste is open, as a stream that went past the decoder found.
    void setPasting(bool on) {
        pasting = on;
        droppingPaste = false;
    }
    // Forgets the waiting keys and any pending sequence; the terminfo
    // strings stay, as they describe the terminal.
    void clear();

private:
    enum class Stage {
        Idle,            // between keys
        Utf8,            // inside a multi-byte UTF-8 character
        Escape,          // Esc seen
        Csi,             // Esc [ and its parameters
        LinuxFunction,   // Esc [ [, waiting for the letter of F1-F5
        Ss3,             // Esc O and its parameters
        EscapeP,         // Esc P: Alt+P, or the start of a device string
        String,          // inside an OSC, DCS, APC or PM string
        StringEscape,    // Esc inside such a string: ST or the string's end
        MouseBytes,      // CSI M and the three bytes of a mouse report
    };

    void decode(const char* bytes, std::size_t count, long long nowMs);
    bool step(unsigned char byte);
    bool stepUtf8(unsigned char byte);
    bool stepEscape(unsigned char byte);
    bool stepCsi(unsigned char byte);
    bool stepSs3(unsigned char byte);
    void beginKey(unsigned char byte);
    void appendToSequence(unsigned char byte);
    bool matchExtraEarly();
    void finishSequence();
    bool timed() const;
    void pushCharacter(int code);
    void pushCharacter(int code, char32_t character, std::uint8_t modifiers = 0);
    void pushAlt(unsigned char byte);
    void pushNamed(const KeyStroke& stroke);
    void pushScanCode(int scanCode);
    void pushRefused(const std::string& bytes, const KeyStroke& stroke);
    void pushReport(const KeyStroke& stroke);
    void reset();

    // Bracketed paste (key_paste.cpp).
    void endSilentPaste(long long nowMs);
    bool takePasteMarker();  // the sequence is a paste marker, taken
    void markPaste(bool start);
    bool decidePasteEnd(bool timedOut);  // false: not yet known
    long long pasteEndQuietSinceMs() const;
    void settlePasteEnd();
    void pushStrayPasteEnd();
    bool keepPastedKey(std::string& text, KeyStroke& stroke);  // false: dropped
    void pushPastedControl();
    void pushPasteStandIn(const std::string& standIn);

    bool admittedToPrompt(bool pastedKey);
    std::size_t firstVisibleKey() const;  // index of the key takeKey would take
    void pushKey(std::string text, const KeyStroke& stroke);

    std::deque<DecodedKey> keys;
    std::deque<DecodedKey>* diverted = nullptr;
    bool mouseReportsOn = false;
    unsigned char backspaceByte = 0x7f;
    std::size_t typedKeys = 0;  // of the keys waiting, those not pasted
    std::vector<std::pair<std::string, int>> extraSequences;

    Stage stage = Stage::Idle;
    std::string sequence;       // the escape sequence so far (at most maxSequenceLength)
    bool overlong = false;      // the sequence outgrew its cap and is being skipped
    long long lastByteMs = 0;   // when the pending sequence last grew
    Utf8Decoder utf8;
    // Bracketed paste: between ESC [ 200 ~ and ESC [ 201 ~ keys are text.
    bool pasting = false;
    bool droppingPaste = false;
    // A paste was refused and nothing typed has come since: pasted keys are
    // the rest of it (given back after a command too) and go nowhere.
    bool refusingPaste = false;
    // An Esc in a paste at the prompt whose sequence has not yet shown to be
    // the paste's end: unless it is, it marks the paste (one that the decoder
    // swallows, an unknown sequence or a device string, included).
    bool escapeInPaste = false;
    bool pastedCarriageReturn = false;  // CR LF in a paste is one line end
    // A paste's end marker has come, and whether it ends the paste shows in
    // what comes right after it (a terminal sends a paste in one write): a
    // second end marker before a start marker makes it text of the paste.
    // Meanwhile the bytes after it are held until a sequence's timeout passes
    // with nothing more (a paste may come in pieces over a slow link).
    bool pasteEndPending = false;
    long long pasteEndMs = 0;
    std::string heldAfterPasteEnd;
    long long heldLastMs = 0;  // when the last of them came
    long long lastFeedMs = 0;
    bool recorded = false;  // inside feedRecorded
    bool typedOnly = false;
    std::string utf8Bytes;      // the bytes of the UTF-8 character so far
};
