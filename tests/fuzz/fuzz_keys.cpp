// Fuzz target for the key decoder: any terminal bytes, torn into reads of any
// size with time gaps between them, and the key texts that come out. Every key
// must be one that pollKey can hand on, and the queue must stay bounded; and
// the input read whole and read torn at random points, with no time between
// the pieces, must give the same keys. The same bytes fed to a running
// command, the mouse on: every key and report is encoded in the command's
// modes, and each special key it sends decodes back to the same key.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <deque>

#include "console/emulation/emulation.h"
#include "console/keys/key_decoder.h"
#include "console/keys/pc_keys.h"
#include "console/system/memory/memory_console.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& key = std::string()) {
    std::fprintf(stderr, "fuzz_keys: %s", what);
    if (!key.empty()) {
        std::fprintf(stderr, " (key of %zu bytes:", key.size());
        for (unsigned char c : key) std::fprintf(stderr, " %02x", c);
        std::fprintf(stderr, ")");
    }
    std::fprintf(stderr, "\n");
    std::abort();
}

// One character (never code 0, which would read as the start of an extended
// key), or code 0 and a scan code.
void checkKey(const std::string& key) {
    bool character = key.size() == 1 && key[0] != '\0';
    bool extended = key.size() == 2 && key[0] == '\0';
    // A character outside CP437: 0, the refused key's code and its 1-4 bytes.
    bool refused = key.size() >= 3 && key.size() <= 6 && key[0] == '\0' &&
                   static_cast<unsigned char>(key[1]) == refusedKeyScanCode;
    if (!character && !extended && !refused)
        fail("a key text that is neither a character, 0 + scan code nor a refused character", key);
}

void checkQueue(const KeyDecoder& decoder) {
    if (decoder.keyCount() > KeyDecoder::maxKeys) fail("the key queue grew beyond maxKeys");
    if (decoder.hasKey() != (decoder.keyCount() > 0)) fail("hasKey disagrees with keyCount");
}

void checkExpiry(const KeyDecoder& decoder, long long now) {
    int left = decoder.millisecondsUntilExpiry(now);
    if (left < -1 || left > KeyDecoder::sequenceTimeoutMs) fail("millisecondsUntilExpiry out of range");
}

void takeKeys(KeyDecoder& decoder, std::size_t count) {
    while (count-- > 0 && decoder.hasKey()) {
        std::string peeked = decoder.peekKey();
        std::string taken = decoder.takeKey();
        if (peeked != taken) fail("peekKey showed another key than takeKey took", taken);
        checkKey(taken);
    }
}

// A few terminfo strings as a terminal gives them, one of them a beginning
// of sequences of the built-in table.
void addTerminfoStrings(KeyDecoder& decoder) {
    decoder.addSequence("\033OP", 59);     // F1
    decoder.addSequence("\033[1~", 71);    // Home
    decoder.addSequence("\033[3;2~", 83);  // Shift+Del, as Del
    decoder.addSequence("\033[2", 82);     // a short one: Ins
}

std::vector<std::string> drain(KeyDecoder& decoder, long long now) {
    decoder.expire(now + 10 * KeyDecoder::sequenceTimeoutMs);
    std::vector<std::string> keys;
    while (decoder.hasKey()) keys.push_back(decoder.takeKey());
    return keys;
}

// The oracle: where a read ends must not change the keys. The cut points
// come from the input itself, so each input tears in its own way.
void checkTornAsWhole(const std::uint8_t* data, std::size_t size) {
    // Within the queue's bound, so that no key is dropped in either reading.
    size = std::min(size, KeyDecoder::maxKeys);
    const char* bytes = reinterpret_cast<const char*>(data);
    const long long now = 1'000'000;
    KeyDecoder whole;
    addTerminfoStrings(whole);
    whole.feed(bytes, size, now);
    std::vector<std::string> expected = drain(whole, now);

    std::seed_seq seed(data, data + size);
    std::minstd_rand random(seed);
    KeyDecoder torn;
    addTerminfoStrings(torn);
    for (std::size_t at = 0; at < size;) {
        std::size_t piece = std::min<std::size_t>(size - at, 1 + random() % 12);
        torn.feed(bytes + at, piece, now);
        at += piece;
    }
    std::vector<std::string> got = drain(torn, now);
    if (got.size() != expected.size()) fail("torn input gave another number of keys than whole");
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != expected[i]) fail("torn input gave another key than whole", got[i]);
}

bool isNamedKey(KeyName name) { return name >= KeyName::Tab && name <= KeyName::KeypadEqual; }

// The command's road: keys and reports into its queue, encoded in the modes
// the input's first byte picks, the special keys decoded back.
void checkCommandRoad(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    static bool opened = false;
    if (!opened) openMemoryConsole();
    opened = true;
    static const char* const modes[] = {"", "\033[?1h\033=", "\033[?1000h\033[?1006h\033[?1004h\033[?2004h",
                                        "\033[?1003h\033[?1h"};
    beginTestEmulation();
    feedTestEmulation(modes[data[0] % 4]);
    bool application = data[0] % 4 == 1;  // the application keypad
    KeyDecoder decoder;
    decoder.setMouseReportsOn(data[0] & 4);
    std::deque<DecodedKey> keys;
    decoder.divertTo(&keys);
    decoder.feed(reinterpret_cast<const char*>(data) + 1, std::min(size - 1, KeyDecoder::maxKeys), 0);
    decoder.expire(1000);
    if (decoder.keyCount() != 0) fail("a key went to the prompt while a command ran");
    for (const DecodedKey& key : keys) {
        if (isReport(key.stroke.name) && !key.text.empty()) fail("a report with a key text", key.text);
        if (!key.text.empty()) checkKey(key.text);
        if (key.stroke.name == KeyName::Mouse && (key.stroke.mouse.row < 1 || key.stroke.mouse.column < 1))
            fail("a mouse report outside the cells");
        std::string bytes;
        appendKeyForCommand(bytes, key, 0x7f);
        if (!isNamedKey(key.stroke.name) || key.pasted) continue;
        bool keypad = key.stroke.name >= KeyName::Keypad0;
        if (keypad && !application) continue;  // the keypad's characters
        if (bytes.empty()) fail("a special key sent nothing", key.text);
        KeyDecoder back;
        back.feed(bytes.data(), bytes.size(), 0);
        back.expire(1000);
        if (back.keyCount() != 1) fail("a key's bytes decoded to another number of keys", bytes);
        KeyStroke again = back.takeDecodedKey().stroke;
        std::uint8_t modifiers = keypad ? 0 : key.stroke.modifiers;
        if (again.name != key.stroke.name || again.function != key.stroke.function || again.modifiers != modifiers)
            fail("a key's bytes decoded to another key", bytes);
    }
    feedTestEmulation("");
    endTestEmulation();
}

}  // namespace

// The input is a list of records, each led by one byte: its top two bits say
// what happens, its low six bits (n) how much.
//   00: a read of the next n + 1 bytes, at once after the last one
//   01: n milliseconds pass (around the sequence timeout); n odd: expire too
//   10: the program takes n keys (all for 63), and waits until a pending
//       sequence expires; n = 62: a terminfo string (length, scan code, bytes)
//   11: a storm: the next n + 1 bytes read 4 * (next byte + 1) times
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The same bytes read as terminal input, once whole and once torn.
    checkTornAsWhole(data, size);
    checkCommandRoad(data, size);

    std::size_t at = 0;
    auto next = [&]() -> unsigned char { return at < size ? data[at++] : 0; };
    auto bytes = [&](std::size_t count) {
        count = std::min(count, size - at);
        std::string taken(reinterpret_cast<const char*>(data) + at, count);
        at += count;
        return taken;
    };
    KeyDecoder decoder;
    long long now = 1'000'000;

    while (at < size) {
        unsigned char record = next();
        int n = record & 63;
        switch (record >> 6) {
        case 0: {
            std::string read = bytes(n + 1);
            decoder.feed(read.data(), read.size(), now);
            break;
        }
        case 1:
            now += n;
            if (n & 1) decoder.expire(now);
            break;
        case 2: {
            if (n == 62) {
                std::size_t length = next() % 9;
                int scanCode = next();
                decoder.addSequence("\033" + bytes(length), scanCode);
                break;
            }
            takeKeys(decoder, n == 63 ? KeyDecoder::maxKeys : static_cast<std::size_t>(n));
            int left = decoder.millisecondsUntilExpiry(now);
            if (left >= 0) {
                now += left;
                decoder.expire(now);
                // Expiry resolves the pending sequence: a wait must not spin on it.
                if (decoder.millisecondsUntilExpiry(now) != -1) fail("a sequence is still pending after it expired");
            }
            break;
        }
        default: {
            int times = 4 * (next() + 1);
            std::string read = bytes(n + 1);
            for (int i = 0; i < times; ++i) decoder.feed(read.data(), read.size(), now);
            break;
        }
        }
        checkQueue(decoder);
        checkExpiry(decoder, now);
    }

    // Long after the last byte nothing is pending, and every key is well formed.
    now += 10 * KeyDecoder::sequenceTimeoutMs;
    decoder.expire(now);
    if (decoder.millisecondsUntilExpiry(now) != -1) fail("a sequence is still pending long after its last byte");
    checkQueue(decoder);
    takeKeys(decoder, KeyDecoder::maxKeys + 1);
    if (decoder.keyCount() != 0) fail("keys left after taking them all");
    decoder.feed("\033", 1, now);
    decoder.clear();
    if (decoder.keyCount() != 0 || decoder.millisecondsUntilExpiry(now) != -1) fail("clear left a key or a sequence");
    return 0;
}
