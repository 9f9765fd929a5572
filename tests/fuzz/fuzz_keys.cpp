// Fuzz target for the key decoder: any terminal bytes, torn into reads of any
// size with time gaps between them, and the key texts that come out. Every key
// must be one that pollKey can hand on, and the queue must stay bounded.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/keys/key_decoder.h"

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
    if (!character && !extended) fail("a key text that is neither a character nor 0 + scan code", key);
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

}  // namespace

// The input is a list of records, each led by one byte: its top two bits say
// what happens, its low six bits (n) how much.
//   00: a read of the next n + 1 bytes, at once after the last one
//   01: n milliseconds pass (around the sequence timeout); n odd: expire too
//   10: the program takes n keys (all for 63), and waits until a pending
//       sequence expires; n = 62: a terminfo string (length, scan code, bytes)
//   11: a storm: the next n + 1 bytes read 4 * (next byte + 1) times
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
