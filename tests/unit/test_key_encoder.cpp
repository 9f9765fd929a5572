// Keys that zerak read ahead of a command, encoded for it: the exact bytes of
// a terminal in normal and in application cursor mode, modifiers kept, and
// every special key the decoder knows decoding back to itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/emulation/emulation.h"
#include "console/keys/key_decoder.h"
#include "console/keys/pc_keys.h"
#include "console/system/memory/memory_console.h"

namespace {

Text scanKeyText(int scanCode) { return Text(1, '\0') + static_cast<char>(scanCode); }

class KeyEncoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        openMemoryConsole();
        beginTestEmulation();
    }
    void TearDown() override { endTestEmulation(); }

    static std::string encoded(const Text& key) {
        std::string out;
        appendKeyForCommand(out, key);
        return out;
    }
};

TEST_F(KeyEncoderTest, KeysGoAsTheCommandsTerminalSendsThem) {
    struct { const char* name; Text key; const char* normal; const char* application; } cases[] = {
        {"Up", scanKeyText(72), "\033[A", "\033OA"},
        {"Left", scanKeyText(75), "\033[D", "\033OD"},
        {"Home", scanKeyText(71), "\033[H", "\033OH"},
        {"Ctrl-Up", scanKeyText(141), "\033[1;5A", "\033[1;5A"},
        {"Ctrl-Left", scanKeyText(115), "\033[1;5D", "\033[1;5D"},
        {"Alt-Down", scanKeyText(160), "\033[1;3B", "\033[1;3B"},
        {"F1", scanKeyText(59), "\033OP", "\033OP"},
        {"F5", scanKeyText(63), "\033[15~", "\033[15~"},
        {"Ctrl-F1", scanKeyText(94), "\033[1;5P", "\033[1;5P"},
        {"Shift-F12", scanKeyText(136), "\033[24;2~", "\033[24;2~"},
        {"Ctrl-PgUp", scanKeyText(132), "\033[5;5~", "\033[5;5~"},
        {"Del", scanKeyText(83), "\033[3~", "\033[3~"},
        {"Shift-Tab", scanKeyText(15), "\033[Z", "\033[Z"},
        {"Alt-1", scanKeyText(120), "\0331", "\0331"},
        {"Alt-Q", scanKeyText(16), "\033q", "\033q"},
        {"Alt-P", scanKeyText(25), "\033p", "\033p"},
        {"Alt-Backspace", scanKeyText(14), "\033\x7f", "\033\x7f"},
        {"Backspace", "\x08", "\x7f", "\x7f"},
        {"Enter", "\r", "\r", "\r"},
        {"Esc", "\033", "\033", "\033"},
        {"e acute", "\x82", "\xc3\xa9", "\xc3\xa9"},
        {"a scan code of no key", scanKeyText(1), "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(encoded(c.key), c.normal) << c.name;
    feedTestEmulation("\033[?1h");  // the command turns application cursor keys on
    for (const auto& c : cases) EXPECT_EQ(encoded(c.key), c.application) << c.name << " (application mode)";
}

TEST_F(KeyEncoderTest, EncodingOwesTheCommandNothingElse) {
    encoded(scanKeyText(72));
    EXPECT_EQ(feedTestEmulation(""), "");
}

TEST_F(KeyEncoderTest, EverySpecialKeyDecodesBackToItself) {
    for (const char* modes : {"", "\033[?1h"}) {
        feedTestEmulation(modes);
        std::vector<int> scanCodes;
        for (const ModifiedForms& forms : modifiedForms)
            for (int code : {forms.plain, forms.shift, forms.ctrl, forms.alt}) scanCodes.push_back(code);
        for (const KeyRow& row : altRows)
            for (int i = 0; row.keys[i] != 0; ++i) scanCodes.push_back(row.firstScanCode + i);
        for (int scanCode : scanCodes) {
            std::string bytes = encoded(scanKeyText(scanCode));
            KeyDecoder decoder;
            decoder.feed(bytes.data(), bytes.size(), 0);
            EXPECT_EQ(decoder.keyCount(), 1u) << "scan code " << scanCode;
            // The cursor block's Shift forms are its plain keys.
            EXPECT_EQ(decoder.takeKey(), scanKeyText(scanCode)) << "scan code " << scanCode << " as "
                                                                << bytes.substr(1);
        }
    }
}

}  // namespace
