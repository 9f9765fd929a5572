// What a command left unread, read back from its terminal and matched with
// what was written to it: the unread end comes back as the keys it was,
// edited as the line discipline edited it; the emulator's replies, and any
// byte zerak never wrote (a command pushing input into its own terminal),
// never come back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys/key_decoder.h"
#include "console/run/run.h"

namespace {

struct Written {
    std::string bytes;
    InputKind kind;
};

struct ReadBackCase {
    const char* name;
    std::vector<Written> written;  // oldest first
    std::string readBack;
    bool canonical;
    std::string keys;  // the keys that come back, one character each ("\b" Backspace); "~" after a pasted one
};

const ReadBackCase readBackCases[] = {
    {"all unread", {{"ls\r", InputKind::Typed}}, "ls\n", true, "ls\r"},
    {"the end unread", {{"ab\rcd", InputKind::Typed}}, "cd", true, "cd"},
    {"nothing unread", {{"ab\r", InputKind::Typed}}, "", true, ""},
    {"pasted stays pasted", {{"x", InputKind::Typed}, {"yz", InputKind::Pasted}}, "xyz", true, "xy~z~"},
    {"a reply is dropped", {{"a", InputKind::Typed}, {"\033[5;7R", InputKind::Reply}, {"b", InputKind::Typed}},
     "a\033[5;7Rb", false, "ab"},
    {"an erased character", {{"abc\x7f" "d\r", InputKind::Typed}}, "abd\n", true, "abd\r"},
    {"two erased", {{"abc\x7f\x7f" "d", InputKind::Typed}}, "ad", true, "ad"},
    {"a killed line", {{"ab\rxyz\x15q", InputKind::Typed}}, "ab\nq", true, "ab\rq"},
    {"a kill takes its line only", {{"ab\rxyz\x15q", InputKind::Typed}}, "q", true, "q"},
    {"a word erased", {{"rm a\x17" "b", InputKind::Typed}}, "rm b", true, "rm b"},
    {"a literal next goes itself", {{"a\x16\x7f", InputKind::Typed}}, "a\x7f", true, "a\b"},
    {"an end of file comes back as a zero", {{"q\x04", InputKind::Typed}}, std::string("q\0", 2), false, "q\x04"},
    // Pushed into the terminal by the command itself (TIOCSTI), with or
    // between keys zerak wrote: dropped.
    {"pushed alone", {}, "touch PWNED\n", true, ""},
    {"pushed before a key", {{"a", InputKind::Typed}}, "Xtouch PWNED\na", true, "a"},
    {"pushed after a key", {{"a", InputKind::Typed}}, "aid>pwned\n", true, "a"},
    {"pushed between keys", {{"ab", InputKind::Typed}}, "aXb", true, "ab"},
    {"pushed where no editing key was written", {{"ab\r", InputKind::Typed}}, "aXb\n", true, "ab\r"},
    {"pushed with editing keys of its own", {{"ab", InputKind::Typed}}, "a\x15rm -rf x\nb", true, "ab"},
    {"raw: nothing is edited", {{"abc\x7f", InputKind::Typed}}, "abXc\x7f", false, "abc\b"},
};

void PrintTo(const ReadBackCase& c, std::ostream* out) { *out << c.name; }

class ReadBackTest : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(ReadBackTest, OnlyWhatZerakWroteComesBack) {
    const ReadBackCase& c = GetParam();
    InputRecord record;
    for (const Written& w : c.written) record.add({w.bytes, w.kind, 1000, true});
    CommandModes modes;
    modes.linesAtATime = c.canonical;
    if (!c.canonical) modes.eraseKey = modes.killKey = modes.wordEraseKey = modes.literalNextKey = 0;
    KeyDecoder decoder;
    decodeReadBack(decoder, c.readBack, record, modes);
    std::string keys;
    while (decoder.hasKey()) {
        bool pasted = decoder.peekIsPasted();
        std::string key = decoder.takeKey();
        keys += key;
        if (pasted) keys += '~';
    }
    EXPECT_EQ(keys, c.keys);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadBackTest, ::testing::ValuesIn(readBackCases),
                         [](const ::testing::TestParamInfo<ReadBackCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name)) name += std::isalnum(ch) ? ch : '_';
                             return name;
                         });

}  // namespace
