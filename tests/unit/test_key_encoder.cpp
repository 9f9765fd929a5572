// The road of a key to a command: what any host terminal sends, decoded once
// and encoded in the command's modes as xterm sends it (the forms that
// xterm-256color's terminfo names), normal and application; the mouse's
// reports re-encoded in the mode the command asked for, in its cells; focus
// and paste markers only when asked; and every key decoding back to itself.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/emulation/emulation.h"
#include "console/keys/key_decoder.h"
#include "console/system/memory/memory_console.h"

namespace {

// The modes live in the test emulation and not in the decoder, so a mode set by feedTestEmulation
// holds for every later forCommand call of the same test. Each test begins its own emulation and
// ends it, so the next one starts with the defaults.
class KeyEncoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        openMemoryConsole();
        beginTestEmulation();
    }
    void TearDown() override { endTestEmulation(); }

    // The host's bytes through a decoder diverted to a command, as while a
    // command runs, and every key encoded; erase is the command's erase character.
    static std::string forCommand(const std::string& hostBytes, unsigned char erase = 0x7f,
                                  bool mouseReportsOn = false) {
        // Each call has a decoder of its own, so no half sequence or open paste passes from one
        // call to the next; only the emulation's modes do.
        KeyDecoder decoder;
        // This has to come before the feed: the decoder takes CSI M and three bytes for a mouse
        // report only while reports are on, and otherwise swallows CSI M and types the three
        // bytes.
        decoder.setMouseReportsOn(mouseReportsOn);
        std::deque<DecodedKey> keys;
        // Diverting comes before the feed too, since mouse and focus reports and Ctrl-Space go
        // only to a command's queue and never to the prompt's.
        decoder.divertTo(&keys);
        decoder.feed(hostBytes.data(), hostBytes.size(), 0);
        // A lone Esc stays pending until the sequence timeout, as do bytes that follow a paste's
        // end marker. Without this step the "Esc" case would give an empty string.
        decoder.expire(1000);
        std::string out;
        for (const DecodedKey& key : keys) appendKeyForCommand(out, key, erase);
        return out;
    }
};

struct KeyCase {
    const char* name;
    // A plain C string ends at its first zero byte, so a key that sends one can't stand in this
    // table; Ctrl-Space has a test of its own.
    const char* host;  // as some host terminal sends it
    const char* normal;
    const char* application;  // after ESC [ ? 1 h ESC = (application cursor keys and keypad)
};

// xterm's bytes for each key, whatever the host terminal sent.
const KeyCase keyCases[] = {
    {"Up", "\033[A", "\033[A", "\033OA"},
    {"Up (host in application mode)", "\033OA", "\033[A", "\033OA"},
    {"Down", "\033[B", "\033[B", "\033OB"},
    {"Shift-Up", "\033[1;2A", "\033[1;2A", "\033[1;2A"},
    {"Shift-Up (rxvt)", "\033[a", "\033[1;2A", "\033[1;2A"},
    {"Ctrl-Up", "\033[1;5A", "\033[1;5A", "\033[1;5A"},
    {"Ctrl-Left (rxvt)", "\033Od", "\033[1;5D", "\033[1;5D"},
    {"Home", "\033[H", "\033[H", "\033OH"},
    {"Home (tmux, screen, linux)", "\033[1~", "\033[H", "\033OH"},
    {"Home (rxvt)", "\033[7~", "\033[H", "\033OH"},
    {"End", "\033[F", "\033[F", "\033OF"},
    {"End (tmux, screen, linux)", "\033[4~", "\033[F", "\033OF"},
    {"Ctrl-Shift-Home", "\033[1;6H", "\033[1;6H", "\033[1;6H"},
    {"Ins", "\033[2~", "\033[2~", "\033[2~"},
    {"Ctrl-Ins (rxvt)", "\033[2^", "\033[2;5~", "\033[2;5~"},
    {"Del", "\033[3~", "\033[3~", "\033[3~"},
    {"Shift-Del", "\033[3;2~", "\033[3;2~", "\033[3;2~"},
    {"PgUp", "\033[5~", "\033[5~", "\033[5~"},
    {"Ctrl-PgDn", "\033[6;5~", "\033[6;5~", "\033[6;5~"},
    {"F1", "\033OP", "\033OP", "\033OP"},
    {"F1 (linux)", "\033[[A", "\033OP", "\033OP"},
    {"Shift-F1", "\033[1;2P", "\033[1;2P", "\033[1;2P"},
    {"F5", "\033[15~", "\033[15~", "\033[15~"},
    {"Shift-F5", "\033[15;2~", "\033[15;2~", "\033[15;2~"},
    {"Shift-F5 (rxvt)", "\033[15$", "\033[15;2~", "\033[15;2~"},
    {"Alt-F5", "\033[15;3~", "\033[15;3~", "\033[15;3~"},
    {"Ctrl-Alt-Shift-F12", "\033[24;8~", "\033[24;8~", "\033[24;8~"},
    {"KP0", "\033Op", "0", "\033Op"},
    {"KP9", "\033Oy", "9", "\033Oy"},
    {"KP+", "\033Ok", "+", "\033Ok"},
    {"KP.", "\033On", ".", "\033On"},
    {"KPEnter", "\033OM", "\r", "\033OM"},
    {"Alt-x", "\033x", "\033x", "\033x"},
    {"Alt-X keeps its capital", "\033X", "\033X", "\033X"},
    {"Alt-.", "\033.", "\033.", "\033."},
    {"Tab", "\t", "\t", "\t"},
    {"Shift-Tab", "\033[Z", "\033[Z", "\033[Z"},
    {"Enter", "\r", "\r", "\r"},
    {"Ctrl-J stays a line feed", "\n", "\n", "\n"},
    {"Ctrl-A", "\001", "\001", "\001"},
    {"Ctrl-H stays itself", "\b", "\b", "\b"},
    {"Alt-Ctrl-H", "\033\b", "\033\b", "\033\b"},
    {"Esc", "\033", "\033", "\033"},
    {"e acute", "\xc3\xa9", "\xc3\xa9", "\xc3\xa9"},
    {"a character outside CP437", "\xe6\x97\xa5", "\xe6\x97\xa5", "\xe6\x97\xa5"},
    {"a byte that is no UTF-8", "\xff", "\xff", "\xff"},
};

TEST_F(KeyEncoderTest, EveryKeyGoesAsXtermSendsItInTheCommandsModes) {
    for (const KeyCase& c : keyCases) EXPECT_EQ(forCommand(c.host), c.normal) << c.name;
    // Both modes stay on through the whole next loop. There Up becomes ESC O A whichever form the
    // host sent, while Shift-Up stays ESC [ 1;2 A, as a modified key has one form in both modes.
    feedTestEmulation("\033[?1h\033=");
    for (const KeyCase& c : keyCases) EXPECT_EQ(forCommand(c.host), c.application) << c.name << " (application)";
    feedTestEmulation("\033[?1l\033>");
    for (const KeyCase& c : keyCases) EXPECT_EQ(forCommand(c.host), c.normal) << c.name << " (back to normal)";
}

TEST_F(KeyEncoderTest, CtrlSpaceGoesAsItsNulByte) {
    // The length is given because the literal alone would end at the zero byte and leave just "a".
    EXPECT_EQ(forCommand(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST_F(KeyEncoderTest, BackspaceIsTheCommandsEraseCharacter) {
    EXPECT_EQ(forCommand("\x7f", 0x7f), "\x7f");
    // Only the DEL byte is translated to the erase character. Ctrl-H goes as itself even when
    // erase is 0x7f, as the table above demands, so the encoder must tell the two apart although
    // the prompt gets code 8 for both.
    EXPECT_EQ(forCommand("\x7f", 0x08), "\x08");
    EXPECT_EQ(forCommand("\033\x7f", 0x08), "\033\x08");  // Alt-Backspace
}

TEST_F(KeyEncoderTest, EncodingOwesTheCommandNothingElse) {
    forCommand("\033[A\033[<0;1;1M\033[I");
    // Feeding nothing adds no input, so whatever came back here would have been left behind by the
    // encoding above.
    EXPECT_EQ(feedTestEmulation(""), "");
}

TEST_F(KeyEncoderTest, TheCommandsInputModesAreReadFromTheEmulator) {
    TerminalInputModes none;
    EXPECT_EQ(commandInputModes(), none);
    feedTestEmulation("\033[?1002h\033[?1006h\033[?1004h\033=\033[?2004h");
    TerminalInputModes modes = commandInputModes();
    EXPECT_EQ(modes.mouse, MouseTracking::Drags);
    EXPECT_TRUE(modes.focusEvents);
    EXPECT_TRUE(modes.applicationKeypad);
    EXPECT_TRUE(modes.bracketedPaste);
    // Mouse tracking is one value, not a set of flags: asking for 1003 replaces the Drags that
    // 1002 had set.
    feedTestEmulation("\033[?1003h");
    EXPECT_EQ(commandInputModes().mouse, MouseTracking::Motion);
    // Neither 1002 nor 1006 is reset here, yet the modes must equal the defaults. Ending 1003
    // therefore turns tracking off and doesn't fall back to Drags, and the SGR encoding has no
    // part in the comparison.
    feedTestEmulation("\033[?1003l\033[?1004l\033>\033[?2004l");
    EXPECT_EQ(commandInputModes(), none);
    EXPECT_EQ(feedTestEmulation(""), "");
}

TEST_F(KeyEncoderTest, MouseReportsGoInTheModeTheCommandAskedFor) {
    // The default encoding adds 32 to each number: button 0 is a space, column 10 is 42 or "*",
    // row 5 is 37 or "%", and a release is button 3, "#". In SGR reports 18 is the right button
    // (2) with Ctrl (16), and 35 is motion (32) with no button (3). Cell 80;25 is the console's
    // last, so column 81 and row 26 are dropped.
    struct { const char* name; const char* modes; const char* host; bool x10FromHost; const char* command; } cases[] = {
        {"no mouse asked: nothing", "", "\033[<0;10;5M", false, ""},
        {"SGR press and release", "\033[?1000h\033[?1006h", "\033[<0;10;5M\033[<0;10;5m", false,
         "\033[<0;10;5M\033[<0;10;5m"},
        {"the right button with Ctrl", "\033[?1000h\033[?1006h", "\033[<18;80;25M", false, "\033[<18;80;25M"},
        {"the default encoding", "\033[?1000h", "\033[<0;10;5M\033[<0;10;5m", false, "\033[M *%\033[M#*%"},
        {"from a host's default encoding", "\033[?1000h\033[?1006h", "\033[M *%\033[M#*%", true,
         "\033[<0;10;5M\033[<0;10;5m"},
        {"beyond the console: nowhere", "\033[?1000h\033[?1006h", "\033[<0;81;5M\033[<0;10;26M", false, ""},
        {"the wheel", "\033[?1000h\033[?1006h", "\033[<64;3;4M\033[<65;3;4M", false, "\033[<64;3;4M\033[<65;3;4M"},
        {"motion in click mode: nothing", "\033[?1000h\033[?1006h", "\033[<35;3;4M", false, ""},
        {"a drag in drag mode", "\033[?1002h\033[?1006h", "\033[<0;3;4M\033[<32;4;4M\033[<0;4;4m", false,
         "\033[<0;3;4M\033[<32;4;4M\033[<0;4;4m"},
        {"motion without a button in motion mode", "\033[?1003h\033[?1006h", "\033[<35;7;8M", false,
         "\033[<35;7;8M"},
        {"a release the command never had pressed", "\033[?1000h\033[?1006h", "\033[<0;3;4m", false, ""},
    };
    for (const auto& c : cases) {
        // Modes would otherwise pile up from case to case: the 1006 of an earlier case would turn
        // the "default encoding" case into SGR reports.
        endTestEmulation();
        beginTestEmulation();
        feedTestEmulation(c.modes);
        EXPECT_EQ(forCommand(c.host, 0x7f, c.x10FromHost), c.command) << c.name;
    }
}

TEST_F(KeyEncoderTest, FocusAndPasteMarkersOnlyWhenAsked) {
    // ESC [ O is the whole focus report and the "a" after it is typed text, unlike ESC O a, which
    // is rxvt's Ctrl-Up.
    EXPECT_EQ(forCommand("\033[I\033[Oa"), "a");
    EXPECT_EQ(forCommand("\033[200~x\033[201~"), "x");
    feedTestEmulation("\033[?1004h\033[?2004h");
    EXPECT_EQ(forCommand("\033[I\033[Oa"), "\033[I\033[Oa");
    EXPECT_EQ(forCommand("\033[200~x\033[201~"), "\033[200~x\033[201~");
}

TEST_F(KeyEncoderTest, NothingOfAPasteGoesAsKeys) {
    feedTestEmulation("\033[?2004h");
    // Tab and Enter count as text and stay; the Up sequence and Ctrl-C inside the paste vanish,
    // and the letters around them close up.
    EXPECT_EQ(forCommand("\033[200~a\033[Ab\tc\r\003d\033[201~"), "\033[200~ab\tc\rd\033[201~");
}

// Every key that the encoder sends in either mode is decoded back to the
// same key, so that keys a command leaves unread come back as they were.
TEST_F(KeyEncoderTest, EveryKeyDecodesBackToItself) {
    std::vector<KeyStroke> keys;
    // The loop walks the enum by value, so it relies on the order of KeyName: a name inserted
    // between Tab and PageDown is tested as well.
    for (KeyName name = KeyName::Tab; name <= KeyName::PageDown;
         name = static_cast<KeyName>(static_cast<int>(name) + 1)) {
        for (std::uint8_t modifiers = 0; modifiers < 8; ++modifiers) {
            // Plain Tab is sent as the control byte 9 and not as an escape sequence, so Tab is
            // tested only in combinations with Shift.
            if (name == KeyName::Tab && !(modifiers & shiftModifier)) continue;
            KeyStroke key;
            key.name = name;
            key.modifiers = modifiers;
            keys.push_back(key);
        }
    }
    for (std::uint8_t function = 1; function <= 12; ++function) {
        for (std::uint8_t modifiers = 0; modifiers < 8; ++modifiers) {
            KeyStroke key;
            key.name = KeyName::Function;
            key.function = function;
            key.modifiers = modifiers;
            keys.push_back(key);
        }
    }
    // The empty string leaves the fresh emulation in normal mode. It must come first, as nothing
    // resets the application modes afterwards.
    for (const char* modes : {"", "\033[?1h\033="}) {
        feedTestEmulation(modes);
        // Keypad keys are kept apart because their result depends on the mode: Keypad0 goes as "0"
        // in normal mode and comes back as a character, but as ESC O p in application mode and
        // comes back as Keypad0.
        for (KeyName name = KeyName::Keypad0; name <= KeyName::KeypadEqual;
             name = static_cast<KeyName>(static_cast<int>(name) + 1)) {
            KeyStroke key;
            key.name = name;
            std::string bytes;
            // The key's prompt text is left empty, so the bytes can come only from its stroke.
            appendKeyForCommand(bytes, {std::string(), key, false}, 0x7f);
            KeyDecoder decoder;
            decoder.feed(bytes.data(), bytes.size(), 0);
            decoder.expire(1000);
            ASSERT_EQ(decoder.keyCount(), 1u) << bytes;
            DecodedKey back = decoder.takeDecodedKey();
            if (*modes) EXPECT_EQ(back.stroke.name, name) << bytes.substr(1);
            else EXPECT_EQ(back.stroke.name, KeyName::Character) << bytes;
        }
        for (const KeyStroke& key : keys) {
            std::string bytes;
            appendKeyForCommand(bytes, {std::string(), key, false}, 0x7f);
            KeyDecoder decoder;
            // There is no expire call here, so each sequence must yield its key with its last
            // byte, without waiting for the timeout.
            decoder.feed(bytes.data(), bytes.size(), 0);
            ASSERT_EQ(decoder.keyCount(), 1u) << bytes.substr(1);
            DecodedKey back = decoder.takeDecodedKey();
            EXPECT_EQ(back.stroke.name, key.name) << bytes.substr(1);
            EXPECT_EQ(back.stroke.function, key.function) << bytes.substr(1);
            // The stroke is compared and not the prompt text, which is the same for Up and
            // Shift-Up and would hide a lost modifier.
            EXPECT_EQ(back.stroke.modifiers, key.modifiers) << bytes.substr(1);
        }
    }
}

}  // namespace
