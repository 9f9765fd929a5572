// Fuzz target for a command's run, the portable loop over the in-memory
// command channel: random interleavings of keys typed ahead and during the
// run, pastes, the command's output (with requests the emulator answers),
// its reads of lines and of keys, sleeps, bytes it pushes into its own
// terminal, resizes of the user's terminal, and its end. The oracle: the loop ends; every key typed or
// pasted reaches the command or comes back to the prompt, once, in order,
// pasted text still pasted; the emulator's replies never come back as keys;
// what the command pushed into its terminal never reaches the prompt.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys/key_decoder.h"
#include "console/system/memory/memory_console.h"

namespace {

using Step = TestCommandStep;

// Typed and pasted keys are lower-case letters, blanks and line ends, which
// every encoding passes as themselves; what the command pushes is upper
// case; replies begin with Esc.
const char typedAlphabet[] = "abcdefghij \r";
const char pushedAlphabet[] = "XYZW";
const char* const outputPieces[] = {
    "hello", "\r\n", "\033[6n", "\033[c", "\033[>c", "\033P$qx\033\\", "\033P$qm\033\\", "\033[5n",
    "\033[?1049h", "\033[?1049l", "\033[2J", "\033[H", "\033[31m", "\033[?2004h", "\033[?2004l",
    "\033[?1h", "x\ty", "\a", "\033[>437n", "\033[10;20H", "\033]0;title\a", "\xC3\xA9", "\033[999B",
};

struct TypedKey {
    char character;
    bool pasted;
};

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_command_run: %s: %s\n", what, detail.c_str());
    std::abort();
}

std::string shown(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        }
    }
    return out;
}

// What the command read, less the emulator's replies (control sequences and
// strings, which typed keys never hold here) and what it pushed itself.
std::string typedPartOf(const std::string& read) {
    std::string keys;
    for (std::size_t i = 0; i < read.size();) {
        unsigned char c = static_cast<unsigned char>(read[i]);
        if (c == 0x1B && i + 1 < read.size() && read[i + 1] == '[') {
            i += 2;
            while (i < read.size() && static_cast<unsigned char>(read[i]) >= 0x20 &&
                   static_cast<unsigned char>(read[i]) <= 0x3F)
                ++i;
            ++i;  // the final byte
        } else if (c == 0x1B && i + 1 < read.size() && (read[i + 1] == 'P' || read[i + 1] == ']')) {
            std::size_t end = read.find("\033\\", i + 2);
            i = end == std::string::npos ? read.size() : end + 2;
        } else if (c >= 'A' && c <= 'Z') {
            ++i;
        } else {
            keys += static_cast<char>(c);
            ++i;
        }
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    auto next = [&]() -> unsigned { return at < size ? data[at++] : 0; };

    openMemoryConsole();
    setTestCommandSignalKeys(true);
    std::vector<TypedKey> typed;  // every key typed or pasted, in order
    std::string pending;          // typed keys the command has not yet read, as it will read them
    auto typeKeys = [&](std::string& into, bool pasted, unsigned count) {
        if (pasted) into += "\033[200~";
        for (unsigned i = 0; i < count; ++i) {
            char c = typedAlphabet[next() % (sizeof typedAlphabet - 1)];
            into += c;
            typed.push_back({c, pasted});
            pending += c;
        }
        if (pasted) into += "\033[201~";
    };

    std::string ahead;
    typeKeys(ahead, false, next() % 12);
    if (next() % 2) typeKeys(ahead, true, next() % 12);

    std::vector<Step> steps;
    while (at < size && steps.size() < 200) {
        unsigned op = next() % 9;
        Step step{Step::Sleep, "", 0};
        if (op == 0 || op == 1) {
            step.kind = Step::Type;
            typeKeys(step.bytes, op == 1, 1 + next() % 8);
        } else if (op == 2) {
            step.kind = Step::Output;
            for (unsigned n = 1 + next() % 4; n > 0; --n)
                step.bytes += outputPieces[next() % (sizeof outputPieces / sizeof outputPieces[0])];
        } else if (op == 3) {
            // A read only where its keys will come: a waiting read that
            // nothing answers would be a command that never ends.
            std::size_t end = pending.find('\r');
            if (end == std::string::npos) continue;
            step.kind = Step::ReadLine;
            pending.erase(0, end + 1);
        } else if (op == 4 || op == 5) {
            if (pending.empty()) continue;
            step.kind = op == 4 ? Step::ReadKeys : Step::AwaitInput;
            if (op == 4) pending.clear();
        } else if (op == 6) {
            step.milliseconds = next() % 200;
        } else if (op == 8) {
            step.kind = Step::Resize;  // below the smallest console too
            step.rows = 5 + static_cast<int>(next() % 60);
            step.columns = 20 + static_cast<int>(next() % 200);
        } else {
            step.kind = Step::Inject;
            for (unsigned n = 1 + next() % 6; n > 0; --n) step.bytes += pushedAlphabet[next() % 4];
        }
        steps.push_back(step);
    }

    queueTestInput(ahead);
    setTestCommand(steps);
    runCommand("command");  // the loop must end: a hang is the fuzzer's time-out
    // Keys typed right after a paste's end wait as long as a sequence may.
    advanceTestClock(KeyDecoder::sequenceTimeoutMs);

    std::string back;
    std::vector<bool> backPasted;
    for (Text key = pollKey(); !key.empty(); key = pollKey()) {
        if (key.size() != 1) fail("a key came back that nobody typed", shown(std::string(key.begin(), key.end())));
        back += static_cast<char>(key[0]);
        backPasted.push_back(lastKeyWasPasted());
    }
    std::string read = typedPartOf(testCommandRead());
    std::string all;
    for (const TypedKey& key : typed) all += key.character;
    if (read + back != all)
        fail("keys lost, doubled, reordered or made up",
             "typed [" + shown(all) + "] read [" + shown(read) + "] back [" + shown(back) + "]");
    for (std::size_t i = 0; i < back.size(); ++i)
        if (backPasted[i] != typed[read.size() + i].pasted) fail("a key came back as the wrong kind", shown(back));
    return 0;
}
