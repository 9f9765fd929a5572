// The key decoder: bytes from a terminal in, pollKey's key texts out, whole
// and torn, with the Esc timeout, terminfo strings and a bounded queue; keys
// read back later decoded as of when they were typed; pasted text marked.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "console/keys/key_decoder.h"

namespace {

using Keys = std::vector<std::string>;

std::string ch(int code) { return std::string(1, static_cast<char>(code)); }
std::string sc(int scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }
// The refused key with the bytes typed for it.
std::string refused(const std::string& bytes) { return sc(255) + bytes; }

Keys drain(KeyDecoder& decoder) {
    Keys keys;
    while (decoder.hasKey()) keys.push_back(decoder.takeKey());
    return keys;
}

// Whole input at one moment, then long enough for any pending Esc to resolve.
Keys decode(const std::string& bytes) {
    KeyDecoder decoder;
    decoder.feed(bytes.data(), bytes.size(), 0);
    decoder.expire(1000);
    return drain(decoder);
}

std::string show(const Keys& keys) {
    std::string out;
    for (const std::string& key : keys) {
        out += "[";
        for (size_t i = 0; i < key.size(); ++i)
            out += (i ? " " : "") + std::to_string(static_cast<unsigned char>(key[i]));
        out += "]";
    }
    return out;
}

struct Case {
    const char* name;
    std::string bytes;
    Keys keys;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        // Characters.
        {"plain", "aZ 1~", {ch('a'), ch('Z'), ch(' '), ch('1'), ch('~')}},
        {"utf8 e acute", "\xC3\xA9", {ch(130)}},
        // Not CP437's glyph for code 1: a command line would get a control byte.
        {"utf8 smiley stays a character of its own", "\xE2\x98\xBA", {refused("\xE2\x98\xBA")}},
        {"utf8 box drawing", "\xE2\x95\x90", {ch(205)}},
        // Characters beyond CP437 go on as their bytes, each once, in place
        // (pollKey makes the character of them); bytes that are no UTF-8 too.
        {"no cp437 code refused", "a\xE2\x82\xAC" "b\xF0\x9F\x98\x80" "c",
         {ch('a'), refused("\xE2\x82\xAC"), ch('b'), refused("\xF0\x9F\x98\x80"), ch('c')}},
        {"o slash and a wide character refused", "f\xC3\xB8\xE6\x97\xA5x",
         {ch('f'), refused("\xC3\xB8"), refused("\xE6\x97\xA5"), ch('x')}},
        {"invalid lead bytes refused", "\xFF" "a\x80\xC0\xAF" "b\xF8",
         {refused("\xFF"), ch('a'), refused("\x80"), refused("\xC0"), refused("\xAF"), ch('b'), refused("\xF8")}},
        {"broken character refused", "\xC3" "a\xE2\x98" "b", {refused("\xC3"), ch('a'), refused("\xE2\x98"), ch('b')}},
        {"overlong and surrogate refused", "\xE0\x80" "a\xED\xA0" "b",
         {refused("\xE0"), refused("\x80"), ch('a'), refused("\xED"), refused("\xA0"), ch('b')}},
        {"CR", "\r", {ch(13)}},
        {"LF", "\n", {ch(13)}},
        {"CR LF is two Enters", "\r\n", {ch(13), ch(13)}},
        {"DEL is Backspace", "\x7f", {ch(8)}},
        {"BS is Backspace", "\x08", {ch(8)}},
        {"controls keep their code", "\x03\t\x1a", {ch(3), ch(9), ch(26)}},
        {"byte 0 dropped", std::string("a\0b", 3), {ch('a'), ch('b')}},
        // Esc and Alt.
        {"lone Esc", "\x1b", {ch(27)}},
        {"Esc Esc", "\x1b\x1b", {ch(27), ch(27)}},
        {"Esc then a sequence", "\x1b\x1b[A", {ch(27), sc(72)}},
        {"Alt letter", "\x1bx\x1bQ\x1bm", {sc(45), sc(16), sc(50)}},
        {"Alt-Backspace is a key of its own", "\x1b\x7f\x1b\x08", {sc(14), sc(14)}},
        {"Alt digits and signs", "\x1b" "1\x1b" "0\x1b-\x1b=", {sc(120), sc(129), sc(130), sc(131)}},
        {"Alt O alone", "\x1bO", {sc(24)}},
        {"Alt P alone", "\x1bP", {sc(25)}},
        {"Alt o lower case", "\x1bo", {sc(24)}},
        {"Alt O then Enter", "\x1bO\r", {sc(24), ch(13)}},
        {"Esc with a key without Alt code", "\x1b!", {ch(27), ch('!')}},
        {"Esc then Enter", "\x1b\r", {ch(27), ch(13)}},
        {"Esc then utf8", "\x1b\xC3\xA9", {ch(27), ch(130)}},
        // Cursor and editing keys in every form.
        {"Up", "\x1b[A\x1bOA", {sc(72), sc(72)}},
        {"Down", "\x1b[B\x1bOB", {sc(80), sc(80)}},
        {"Right", "\x1b[C\x1bOC", {sc(77), sc(77)}},
        {"Left", "\x1b[D\x1bOD", {sc(75), sc(75)}},
        {"Home", "\x1b[H\x1bOH\x1b[1~\x1b[7~", {sc(71), sc(71), sc(71), sc(71)}},
        {"End", "\x1b[F\x1bOF\x1b[4~\x1b[8~", {sc(79), sc(79), sc(79), sc(79)}},
        {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {sc(82), sc(83), sc(73), sc(81)}},
        {"Shift-Tab", "\x1b[Z", {sc(15)}},
        // Function keys.
        {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {sc(59), sc(60), sc(61), sc(62)}},
        {"F1-F5 CSI", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {sc(59), sc(60), sc(61), sc(62), sc(63)}},
        {"F6-F12", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
         {sc(64), sc(65), sc(66), sc(67), sc(68), sc(133), sc(134)}},
        {"F1-F5 linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {sc(59), sc(60), sc(61), sc(62), sc(63)}},
        // xterm modifiers: Shift 2, Alt 3, Shift+Alt 4, Ctrl 5 ... ; Ctrl over Alt over Shift.
        {"Shift-Up is Up", "\x1b[1;2A", {sc(72)}},
        {"Alt-Up", "\x1b[1;3A", {sc(152)}},
        {"Shift-Alt-Up is Alt-Up", "\x1b[1;4A", {sc(152)}},
        {"Ctrl-Up", "\x1b[1;5A", {sc(141)}},
        {"Ctrl with others is Ctrl", "\x1b[1;6A\x1b[1;7A\x1b[1;8A", {sc(141), sc(141), sc(141)}},
        {"Ctrl and Alt cursor keys", "\x1b[1;5B\x1b[1;5C\x1b[1;5D\x1b[1;3B\x1b[1;3C\x1b[1;3D",
         {sc(145), sc(116), sc(115), sc(160), sc(157), sc(155)}},
        {"Ctrl and Alt Home End", "\x1b[1;5H\x1b[1;5F\x1b[1;3H\x1b[1;3F", {sc(119), sc(117), sc(151), sc(159)}},
        {"modified editing keys", "\x1b[2;5~\x1b[3;5~\x1b[5;5~\x1b[6;5~\x1b[2;3~\x1b[3;3~\x1b[5;3~\x1b[6;3~\x1b[3;2~",
         {sc(146), sc(147), sc(132), sc(118), sc(162), sc(163), sc(153), sc(161), sc(83)}},
        {"modified F1-F4", "\x1b[1;2P\x1b[1;5Q\x1b[1;3R\x1b[1;6S", {sc(84), sc(95), sc(106), sc(97)}},
        {"old xterm modified F1", "\x1bO2P\x1bO5S", {sc(84), sc(97)}},
        {"modified F5-F12", "\x1b[15;2~\x1b[21;5~\x1b[23;3~\x1b[24;2~\x1b[24;5~\x1b[17;3~",
         {sc(88), sc(103), sc(139), sc(136), sc(138), sc(109)}},
        // rxvt.
        {"rxvt shifted arrows", "\x1b[a\x1b[b\x1b[c\x1b[d", {sc(72), sc(80), sc(77), sc(75)}},
        {"rxvt ctrl arrows", "\x1bOa\x1bOb\x1bOc\x1bOd", {sc(141), sc(145), sc(116), sc(115)}},
        {"rxvt ctrl keys", "\x1b[2^\x1b[3^\x1b[7^\x1b[11^\x1b[24^", {sc(146), sc(147), sc(119), sc(94), sc(138)}},
        {"rxvt shift keys", "\x1b[3$\x1b[23$\x1b[24$", {sc(83), sc(135), sc(136)}},
        {"rxvt ctrl shift", "\x1b[5@", {sc(132)}},
        // The keypad in application mode.
        {"keypad", "\x1bOM\x1bOp\x1bOy\x1bOk", {ch(13), ch('0'), ch('9'), ch('+')}},
        // What is no key is swallowed whole.
        {"unknown CSI", "a\x1b[99Xb", {ch('a'), ch('b')}},
        {"device attributes reply", "\x1b[?1;2cx", {ch('x')}},
        {"position reply", "\x1b[12;40Rx", {ch('x')}},
        {"position reply from the first column, also of row 1", "\x1b[24;1R\x1b[1;1Rx", {ch('x')}},
        {"mode report", "\x1b[?2004;1$yx", {ch('x')}},
        {"three parameters", "\x1b[27;5;13~x", {ch('x')}},
        {"unknown tilde key", "\x1b[99~\x1b[200;5~x", {ch('x')}},
        {"focus events", "\x1b[I\x1b[Ox", {ch('x')}},
        {"unknown SS3", "\x1bOEx", {ch('x')}},
        {"OSC with BEL", "\x1b]11;rgb:0000/0000/0000\x07x", {ch('x')}},
        {"OSC with ST", "\x1b]0;t\xC3\xA9tle\x1b\\x", {ch('x')}},
        {"DCS", "\x1bP1$r0m\x1b\\y", {ch('y')}},
        {"Esc ends a string", "\x1b]0;abc\x1b[Ax", {sc(72), ch('x')}},
        {"CSI broken by a control", "\x1b[1\rb", {ch(13), ch('b')}},
        {"CSI broken by Esc", "\x1b[1;\x1b[B", {sc(80)}},
        {"overlong CSI", "\x1b[" + std::string(300, '1') + "Az", {ch('z')}},
        {"overlong SS3", "\x1bO" + std::string(300, ';') + "Pz", {ch('z')}},
        {"partial sequence at the end", "a\x1b[1;", {ch('a')}},
        // Bracketed paste: the markers go, the text stays.
        {"bracketed paste", "\x1b[200~hi \xC3\xA9\r\x1b[201~", {ch('h'), ch('i'), ch(' '), ch(130), ch(13)}},
    };
    return table;
}

TEST(KeyDecoder, DecodesEachCase) {
    for (const Case& c : cases()) EXPECT_EQ(show(decode(c.bytes)), show(c.keys)) << c.name;
}

TEST(KeyDecoder, TornInputDecodesAsWhole) {
    for (const Case& c : cases()) {
        const std::string& bytes = c.bytes;
        for (size_t cut = 1; cut < bytes.size(); ++cut) {
            KeyDecoder decoder;
            decoder.feed(bytes.data(), cut, 0);
            // The second read comes a little later, within the timeout.
            decoder.feed(bytes.data() + cut, bytes.size() - cut, 20);
            decoder.expire(1000);
            EXPECT_EQ(show(drain(decoder)), show(c.keys)) << c.name << ", cut at " << cut;
        }
        KeyDecoder decoder;
        for (size_t i = 0; i < bytes.size(); ++i) decoder.feed(bytes.data() + i, 1, static_cast<long long>(i));
        decoder.expire(100000);
        EXPECT_EQ(show(drain(decoder)), show(c.keys)) << c.name << ", byte by byte";
    }
}

TEST(KeyDecoder, AltLettersAndDigitsFollowThePcKeyboard) {
    const std::string letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
    const int codes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                         33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
    for (size_t i = 0; i < letters.size(); ++i) {
        for (char letter : {letters[i], static_cast<char>(letters[i] - 'A' + 'a')}) {
            EXPECT_EQ(show(decode(std::string("\x1b") + letter)), show({sc(codes[i])})) << letter;
        }
    }
    const std::string digits = "1234567890";
    for (size_t i = 0; i < digits.size(); ++i)
        EXPECT_EQ(show(decode(std::string("\x1b") + digits[i])), show({sc(120 + static_cast<int>(i))}));
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
    KeyDecoder decoder;
    EXPECT_EQ(decoder.millisecondsUntilExpiry(0), -1);
    decoder.feed("\x1b", 1, 100);
    EXPECT_FALSE(decoder.hasKey());
    EXPECT_EQ(decoder.millisecondsUntilExpiry(100), 25);
    EXPECT_EQ(decoder.millisecondsUntilExpiry(110), 15);
    decoder.expire(124);
    EXPECT_FALSE(decoder.hasKey());
    EXPECT_EQ(decoder.millisecondsUntilExpiry(124), 1);
    EXPECT_EQ(decoder.millisecondsUntilExpiry(125), 0);
    decoder.expire(125);
    EXPECT_EQ(show(drain(decoder)), show({ch(27)}));
    EXPECT_EQ(decoder.millisecondsUntilExpiry(125), -1);
}

TEST(KeyDecoder, EachByteOfASequenceRestartsTheTimeout) {
    KeyDecoder decoder;
    decoder.feed("\x1b", 1, 0);
    decoder.feed("[", 1, 20);
    decoder.feed("1", 1, 40);
    decoder.feed(";5", 2, 60);
    EXPECT_EQ(decoder.millisecondsUntilExpiry(70), 15);
    decoder.expire(80);
    EXPECT_FALSE(decoder.hasKey());
    decoder.feed("A", 1, 80);
    EXPECT_EQ(show(drain(decoder)), show({sc(141)}));
    EXPECT_EQ(decoder.millisecondsUntilExpiry(80), -1);
}

TEST(KeyDecoder, ALateByteIsNoPartOfTheSequence) {
    // Without an expire call in between, feed resolves the Esc first.
    KeyDecoder decoder;
    decoder.feed("\x1b", 1, 0);
    decoder.feed("[A", 2, 30);
    EXPECT_EQ(show(drain(decoder)), show({ch(27), ch('['), ch('A')}));

    KeyDecoder alt;
    alt.feed("\x1b", 1, 0);
    alt.feed("a", 1, 25);
    EXPECT_EQ(show(drain(alt)), show({ch(27), ch('a')}));
}

TEST(KeyDecoder, PartialJunkExpiresToNothing) {
    KeyDecoder decoder;
    decoder.feed("\x1b[1;", 4, 0);
    decoder.expire(25);
    EXPECT_FALSE(decoder.hasKey());
    EXPECT_EQ(decoder.millisecondsUntilExpiry(25), -1);
    decoder.feed("A", 1, 30);
    EXPECT_EQ(show(drain(decoder)), show({ch('A')}));
}

TEST(KeyDecoder, AnUnfinishedStringExpires) {
    KeyDecoder decoder;
    decoder.feed("\x1b]0;title", 9, 0);
    EXPECT_EQ(decoder.millisecondsUntilExpiry(10), 15);
    decoder.feed("x", 1, 50);
    EXPECT_EQ(show(drain(decoder)), show({ch('x')}));
}

TEST(KeyDecoder, AHalfUtf8CharacterDoesNotTimeOut) {
    // It blocks no key, and its second byte completes it whenever it comes.
    KeyDecoder decoder;
    decoder.feed("\xC3", 1, 0);
    EXPECT_EQ(decoder.millisecondsUntilExpiry(0), -1);
    decoder.expire(5000);
    decoder.feed("\xA9", 1, 5000);
    EXPECT_EQ(show(drain(decoder)), show({ch(130)}));
}

TEST(KeyDecoder, TerminfoSequences) {
    KeyDecoder decoder;
    decoder.addSequence("\x1b[M", 59);        // a terminal whose F1 looks like no other
    decoder.addSequence("\x1b" "A", 72);      // one whose Up is Esc A
    decoder.addSequence("\x1b[11~", 60);      // terminfo wins over the built-in table
    decoder.addSequence("\x1b[25~", 84);      // and adds what the table does not know
    decoder.addSequence("\x7f", 83);          // not an escape sequence: ignored
    decoder.addSequence("", 59);
    const std::string input = "\x1b[M\x1b" "A\x1b" "a\x1b[11~\x1b[25~\x7f\x1b[A";
    const Keys expected = {sc(59), sc(72), sc(30), sc(60), sc(84), ch(8), sc(72)};
    for (size_t cut = 0; cut < input.size(); ++cut) {
        decoder.feed(input.data(), cut, 0);
        decoder.feed(input.data() + cut, input.size() - cut, 5);
        decoder.expire(1000);
        EXPECT_EQ(show(drain(decoder)), show(expected)) << "cut at " << cut;
    }
}

TEST(KeyDecoder, TerminfoSequenceThatSyntaxWouldNotEnd) {
    // A vt52-style F1 (Esc P) is taken at once instead of waiting for a string.
    KeyDecoder decoder;
    decoder.addSequence("\x1bP", 59);
    decoder.feed("\x1bPx", 3, 0);
    EXPECT_EQ(show(drain(decoder)), show({sc(59), ch('x')}));
}

TEST(KeyDecoder, QueueIsFifoAndPeekKeepsTheKey) {
    KeyDecoder decoder;
    EXPECT_EQ(decoder.peekKey(), "");
    EXPECT_EQ(decoder.takeKey(), "");
    decoder.feed("a\x1b[B", 4, 0);
    EXPECT_EQ(decoder.keyCount(), 2u);
    EXPECT_EQ(decoder.peekKey(), ch('a'));
    EXPECT_EQ(decoder.peekKey(), ch('a'));
    EXPECT_EQ(decoder.takeKey(), ch('a'));
    EXPECT_EQ(decoder.takeKey(), sc(80));
    EXPECT_FALSE(decoder.hasKey());
}

TEST(KeyDecoder, QueueIsBounded) {
    KeyDecoder decoder;
    std::string many(KeyDecoder::maxKeys + 500, 'a');
    decoder.feed(many.data(), many.size(), 0);
    EXPECT_EQ(decoder.keyCount(), KeyDecoder::maxKeys);
    decoder.takeKey();
    decoder.feed("bc", 2, 0);
    EXPECT_EQ(decoder.keyCount(), KeyDecoder::maxKeys);
    Keys keys = drain(decoder);
    EXPECT_EQ(keys.back(), ch('b'));  // the one that found room; c was dropped
}

// A paste that does not fit the queue is refused whole: its keys leave the
// queue, one refused key takes its place, the rest of it is dropped (given
// back after a command too), and keys typed before and after it are kept.
TEST(KeyDecoder, APasteTooBigIsRefusedWholeAndTypedKeysAreKept) {
    const std::string line = "/usr/bin/true\r";
    std::string lines;
    while (lines.size() < KeyDecoder::maxKeys + 1000) lines += line;
    const std::string paste = "\x1b[200~" + lines + "\x1b[201~";
    const std::string refused = KeyDecoder::pasteRefusedKey;
    auto typed = [](const std::string& text) {
        Keys keys;
        for (char c : text) keys.push_back(ch(static_cast<unsigned char>(c)));
        return keys;
    };
    auto join = [](Keys a, const Keys& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        std::vector<std::string> reads;  // one feed each
        Keys keys;
    } cases[] = {
        {"in one read", {"ab" + paste + "true TYPED\r"}, join(join(typed("ab"), {refused}), typed("true TYPED\r"))},
        {"in many reads", {"\x1b[200~", lines.substr(0, 40000), lines.substr(40000), "\x1b[201~", "x"},
         join({refused}, typed("x"))},
        {"a paste that fits", {"\x1b[200~" + line + "\x1b[201~x"}, typed(line + "x")},
        {"the next paste is taken", {paste, "\x1b[200~" + line + "\x1b[201~"}, join({refused}, typed(line))},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        long long now = 0;
        for (const std::string& read : c.reads) decoder.feed(read.data(), read.size(), now++);
        decoder.expire(now + KeyDecoder::sequenceTimeoutMs);  // what came after the paste's end is typing
        Keys keys = drain(decoder);
        EXPECT_EQ(keys.size(), c.keys.size()) << c.name;
        EXPECT_TRUE(keys == c.keys) << c.name;
    }
}

// Given back after a command, a paste that does not fit is refused the same
// way, however many pieces it comes back in; what was typed after it stays.
TEST(KeyDecoder, APasteGivenBackTooBigIsRefusedWhole) {
    KeyDecoder decoder;
    const std::string piece(20000, 'p');
    for (int i = 0; i < 5; ++i) decoder.feedRecorded(piece.data(), piece.size(), i, true);
    decoder.feedRecorded("ok\r", 3, 10, false);
    Keys keys = drain(decoder);
    EXPECT_TRUE(keys == (Keys{KeyDecoder::pasteRefusedKey, ch('o'), ch('k'), ch(13)})) << keys.size();
}

// Typed keys find room behind a paste that fills what pastes may take.
TEST(KeyDecoder, TypedKeysFindRoomBehindALongPaste) {
    KeyDecoder decoder;
    std::string paste = "\x1b[200~" + std::string(KeyDecoder::maxKeys - KeyDecoder::typedKeysReserved - 1, 'p') +
                        "\x1b[201~";
    decoder.feed(paste.data(), paste.size(), 0);
    std::string typed(KeyDecoder::typedKeysReserved, 't');
    decoder.feed(typed.data(), typed.size(), 1);
    decoder.expire(1 + KeyDecoder::sequenceTimeoutMs);
    EXPECT_EQ(decoder.keyCount(), KeyDecoder::maxKeys - 1);
    Keys keys = drain(decoder);
    EXPECT_EQ(keys.front(), ch('p'));
    EXPECT_EQ(keys.back(), ch('t'));
}

TEST(KeyDecoder, ClearForgetsKeysAndPendingSequence) {
    KeyDecoder decoder;
    decoder.feed("ab\x1b[", 4, 0);
    decoder.clear();
    EXPECT_FALSE(decoder.hasKey());
    EXPECT_EQ(decoder.millisecondsUntilExpiry(0), -1);
    decoder.feed("A", 1, 0);
    EXPECT_EQ(show(drain(decoder)), show({ch('A')}));
}

TEST(KeyDecoder, KeyStormNeverBreaksTheDecoder) {
    std::mt19937 random(12345);
    // Half the bytes from the alphabet of escape sequences, so that long and
    // broken sequences of every kind occur, half anything at all.
    const std::string sequenceBytes = "\x1b\x1b\x1b[[O];0123456789~^$@PA\x07\\\xC3\xA9\xE2";
    KeyDecoder decoder;
    long long now = 0;
    size_t drained = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string chunk(random() % 40, '\0');
        for (char& byte : chunk)
            byte = random() % 2 ? sequenceBytes[random() % sequenceBytes.size()]
                                : static_cast<char>(random() % 256);
        now += random() % 30;
        decoder.feed(chunk.data(), chunk.size(), now);
        ASSERT_LE(decoder.keyCount(), KeyDecoder::maxKeys);
        int left = decoder.millisecondsUntilExpiry(now);
        ASSERT_GE(left, -1);
        ASSERT_LE(left, KeyDecoder::sequenceTimeoutMs);
        // Now and then the program reads its keys; the rest of the time they pile up.
        if (round % 1000 == 999) {
            for (const std::string& key : drain(decoder)) {
                ++drained;
                bool character = key.size() == 1 && key[0] != '\0';
                bool special = key.size() == 2 && key[0] == '\0' && key[1] != '\0';
                // The refused key carries the one to four bytes typed for it.
                bool refusedKey = key.size() >= 3 && key.size() <= 6 && key[0] == '\0' && key[1] == '\xFF';
                ASSERT_TRUE(character || special || refusedKey) << show({key});
            }
        }
    }
    EXPECT_GT(drained, 0u);
    // Once the storm is over, keys decode as ever.
    decoder.expire(now + 1000);
    drain(decoder);
    decoder.feed("\x1b[Ax", 4, now + 1000);
    EXPECT_EQ(show(drain(decoder)), show({sc(72), ch('x')}));
}

// ---- Keys read back later, and pasted text ----------------------------------------

// One read: live bytes at a time, or bytes decoded later as of that time.
struct Feed {
    enum Kind { Live, RecordedTyped, RecordedPasted } kind;
    std::string bytes;
    long long timeMs;
};

struct TimedCase {
    const char* name;
    std::vector<Feed> feeds;
    bool settle;         // then settled, as after the keys read back
    Keys keys;
    std::string pasted;  // one letter a key: p pasted, t typed
};

// The keys with their paste marks, from the queue as it stands.
std::pair<std::string, std::string> keysAndMarks(KeyDecoder& decoder) {
    Keys keys;
    std::string marks;
    while (decoder.hasKey()) {
        marks += decoder.peekIsPasted() ? 'p' : 't';
        keys.push_back(decoder.takeKey());
    }
    return {show(keys), marks};
}

const std::vector<TimedCase>& timedCases() {
    static const std::vector<TimedCase> table = {
        // Read back: a lone Esc is a whole key; bytes typed apart never join.
        {"recorded lone Esc is a key at once", {{Feed::RecordedTyped, "\x1b", 100}}, true, {ch(27)}, "t"},
        {"recorded Esc then x typed apart", {{Feed::RecordedTyped, "\x1b", 100}, {Feed::RecordedTyped, "x", 600}},
         true, {ch(27), ch('x')}, "tt"},
        {"recorded Alt-x read at once", {{Feed::RecordedTyped, "\x1bx", 100}}, true, {sc(45)}, "t"},
        {"recorded torn sequence joins", {{Feed::RecordedTyped, "\x1b[", 100}, {Feed::RecordedTyped, "A", 110}},
         true, {sc(72)}, "t"},
        {"recorded Esc ends before Enter", {{Feed::RecordedTyped, "\x1b", 100}, {Feed::RecordedTyped, "\r", 140}},
         true, {ch(27), ch(13)}, "tt"},
        {"recorded half sequence settles to nothing", {{Feed::RecordedTyped, "a\x1b[1;", 100}}, true, {ch('a')}, "t"},
        {"unsettled Esc still waits", {{Feed::RecordedTyped, "\x1b", 100}}, false, {}, ""},
        // Pasted text: the markers go, the text is marked, only text stays.
        {"paste marked", {{Feed::Live, "a\x1b[200~bc\r\x1b[201~d", 0}}, true,
         {ch('a'), ch('b'), ch('c'), ch(13), ch('d')}, "tpppt"},
        {"paste over reads", {{Feed::Live, "\x1b[200~b", 0}, {Feed::Live, "c\x1b[201", 10}, {Feed::Live, "~d", 20}},
         true, {ch('b'), ch('c'), ch('d')}, "ppt"},
        {"paste CR LF is one line end", {{Feed::Live, "\x1b[200~a\r\nb\n\nc\r\x1b[201~", 0}}, true,
         {ch('a'), ch(13), ch('b'), ch(13), ch(13), ch('c'), ch(13)}, "ppppppp"},
        // At the prompt one key stands for them, so that the paste is refused.
        {"paste keeps Tab, marks other controls and keys once",
         {{Feed::Live, "\x1b[200~a\tb\x1b\x7f\x03\x1b[A\x1bxc\x1b[201~", 0}}, true,
         {ch('a'), ch(9), ch('b'), sc(254), ch('c')}, "ppppp"},
        {"typed CR LF stays two Enters", {{Feed::Live, "\r\n", 0}}, true, {ch(13), ch(13)}, "tt"},
        {"paste without its end ends after silence",
         {{Feed::Live, "\x1b[200~a", 0}, {Feed::Live, "b", 100}, {Feed::Live, "c", 5000}}, true,
         {ch('a'), ch('b'), ch('c')}, "ppt"},
        {"recorded paste is marked", {{Feed::RecordedPasted, "ab\r", 100}, {Feed::RecordedTyped, "c", 200}}, true,
         {ch('a'), ch('b'), ch(13), ch('c')}, "pppt"},
        {"recorded bytes keep out of a live paste",
         {{Feed::Live, "\x1b[200~a", 0}, {Feed::RecordedTyped, "x", 5}, {Feed::Live, "b\x1b[201~c", 10}}, true,
         {ch('a'), ch('x'), ch('b'), ch('c')}, "ptpt"},
        // A paste's end marker inside the paste: another end comes with it
        // (in the same read, or reads at once) before any start. The paste
        // goes on to that one, and at the prompt one key marks it refused.
        {"stray end marker in one read",
         {{Feed::Live, "\x1b[200~ls \x1b[201~rm x\r\x1b[201~z", 0}}, true,
         {ch('l'), ch('s'), ch(' '), sc(253), ch('r'), ch('m'), ch(' '), ch('x'), ch(13), ch('z')}, "pppppppppt"},
        {"stray end marker split across reads",
         {{Feed::Live, "\x1b[200~a\x1b[20", 0}, {Feed::Live, "1~b\x1b[2", 2}, {Feed::Live, "01~", 4},
          {Feed::Live, "z", 100}},
         true, {ch('a'), sc(253), ch('b'), ch('z')}, "pppt"},
        {"stray end marker at the very end of a read",
         {{Feed::Live, "\x1b[200~a\x1b[201~", 0}, {Feed::Live, "b\r\x1b[201~z", 10}}, true,
         {ch('a'), sc(253), ch('b'), ch(13), ch('z')}, "ppppt"},
        {"a stray end marker whose paste comes on in pieces",
         {{Feed::Live, "\x1b[200~a\x1b[201~", 0}, {Feed::Live, "rm", 20}, {Feed::Live, " x\r", 40},
          {Feed::Live, "\x1b[201~z", 60}},
         true, {ch('a'), sc(253), ch('r'), ch('m'), ch(' '), ch('x'), ch(13), ch('z')}, "pppppppt"},
        {"several stray end markers, one key for them",
         {{Feed::Live, "\x1b[200~a\x1b[201~\x1b[201~b\x1b[201~c\x1b[201~", 0}}, true,
         {ch('a'), sc(253), ch('b'), sc(253), ch('c')}, "ppppp"},
        {"two real pastes back to back",
         {{Feed::Live, "\x1b[200~a\x1b[201~\x1b[200~b\x1b[201~c", 0}}, true, {ch('a'), ch('b'), ch('c')}, "ppt"},
        {"typing right after a paste is typing",
         {{Feed::Live, "\x1b[200~a\x1b[201~", 0}, {Feed::Live, "x\r", 3}}, true, {ch('a'), ch('x'), ch(13)}, "ptt"},
        {"an end marker after the timeout is no stray",
         {{Feed::Live, "\x1b[200~a\x1b[201~", 0}, {Feed::Live, "b\x1b[201~c", 100}}, true,
         {ch('a'), ch('b'), ch('c')}, "ptt"},
        {"a key typed right after a paste is whole",
         {{Feed::Live, "\x1b[200~a\x1b[201~\x1b", 0}, {Feed::Live, "[A", 20}}, true, {ch('a'), sc(72)}, "pt"},
        {"an Esc typed right after a paste is a key",
         {{Feed::Live, "\x1b[200~a\x1b[201~\x1b", 0}}, true, {ch('a'), ch(27)}, "pt"},
    };
    return table;
}

TEST(KeyDecoder, RecordedKeysAndPastedText) {
    for (const TimedCase& c : timedCases()) {
        KeyDecoder decoder;
        long long lastLiveMs = -1;
        for (const Feed& feed : c.feeds) {
            if (feed.kind == Feed::Live) {
                decoder.feed(feed.bytes.data(), feed.bytes.size(), feed.timeMs);
                lastLiveMs = feed.timeMs;
            } else {
                decoder.feedRecorded(feed.bytes.data(), feed.bytes.size(), feed.timeMs,
                                     feed.kind == Feed::RecordedPasted);
            }
        }
        // The bytes after a paste's end wait as long as an unfinished sequence.
        if (lastLiveMs >= 0) decoder.expire(lastLiveMs + KeyDecoder::sequenceTimeoutMs);
        if (c.settle) decoder.settle();
        auto [keys, marks] = keysAndMarks(decoder);
        EXPECT_EQ(keys, show(c.keys)) << c.name;
        EXPECT_EQ(marks, c.pasted) << c.name;
    }
}

TEST(KeyDecoder, TypedKeysOnlyLeavesPastedKeysInPlace) {
    KeyDecoder decoder;
    const std::string input = "\x1b[200~ab\x1b[201~x\x1b[200~c\x1b[201~y";
    decoder.feed(input.data(), input.size(), 0);
    decoder.expire(KeyDecoder::sequenceTimeoutMs);
    decoder.setTypedKeysOnly(true);
    EXPECT_EQ(decoder.peekKey(), ch('x'));
    EXPECT_FALSE(decoder.peekIsPasted());
    EXPECT_EQ(decoder.takeKey(), ch('x'));
    EXPECT_EQ(decoder.takeKey(), ch('y'));
    EXPECT_FALSE(decoder.hasKey());
    decoder.setTypedKeysOnly(false);
    auto [keys, marks] = keysAndMarks(decoder);
    EXPECT_EQ(keys, show({ch('a'), ch('b'), ch('c')}));
    EXPECT_EQ(marks, "ppp");
}

TEST(KeyDecoder, DroppingTheRestOfAPasteLastsToItsEnd) {
    KeyDecoder decoder;
    const std::string start = "\x1b[200~abc", middle = "de\rf", end = "g\x1b[201~h",
                      next = "\x1b[200~i\x1b[201~";
    decoder.feed(start.data(), start.size(), 0);
    decoder.takeKey();
    decoder.dropRestOfPaste();
    EXPECT_FALSE(decoder.hasKey());
    decoder.feed(middle.data(), middle.size(), 10);  // still the same paste
    EXPECT_FALSE(decoder.hasKey());
    decoder.feed(end.data(), end.size(), 20);
    decoder.feed(next.data(), next.size(), 30);  // the next paste is not dropped
    auto [keys, marks] = keysAndMarks(decoder);
    EXPECT_EQ(keys, show({ch('h'), ch('i')}));
    EXPECT_EQ(marks, "tp");
}

// The bytes after a paste's end wait no longer than a sequence's timeout,
// and the wait says when it is over.
TEST(KeyDecoder, KeysAfterAPastesEndWaitOnlyASequencesTimeout) {
    KeyDecoder decoder;
    const std::string input = "\x1b[200~a\x1b[201~x";
    decoder.feed(input.data(), input.size(), 1000);
    EXPECT_TRUE(decoder.pasteEndIsPending());
    EXPECT_TRUE(decoder.pasteStillComing(1000));
    EXPECT_EQ(decoder.millisecondsUntilExpiry(1010), KeyDecoder::sequenceTimeoutMs - 10);
    decoder.expire(1000 + KeyDecoder::sequenceTimeoutMs - 1);
    EXPECT_TRUE(decoder.isPasting());
    decoder.expire(1000 + KeyDecoder::sequenceTimeoutMs);
    EXPECT_FALSE(decoder.isPasting());
    EXPECT_EQ(decoder.millisecondsUntilExpiry(1000 + KeyDecoder::sequenceTimeoutMs), -1);
    auto [keys, marks] = keysAndMarks(decoder);
    EXPECT_EQ(keys, show({ch('a'), ch('x')}));
    EXPECT_EQ(marks, "pt");
}

// Bytes beyond what anyone types within the timeout after an end marker,
// with no marker among them, are no typing: the paste goes on (and at the
// prompt, too big, is refused).
TEST(KeyDecoder, AFloodAfterAPastesEndIsNoTyping) {
    KeyDecoder decoder;
    std::string input = "\x1b[200~a\x1b[201~" + std::string(KeyDecoder::heldAfterPasteEndLimit, 'b');
    decoder.feed(input.data(), input.size(), 0);
    EXPECT_TRUE(decoder.isPasting());
    decoder.expire(3000);
    auto [keys, marks] = keysAndMarks(decoder);
    EXPECT_EQ(keys, show({KeyDecoder::pasteRefusedKey}));
    EXPECT_EQ(marks, "p");
}

// A paste into a command that holds an end marker stays one paste for it:
// the stray marker is dropped, the command is told of one start and one end,
// and what is typed after the real end is typing.
TEST(KeyDecoder, AStrayEndMarkerNeverEndsACommandsPaste) {
    struct Case {
        const char* name;
        std::vector<std::string> reads;  // 5 ms apart; the last one later
    } cases[] = {
        {"in one read", {"\x1b[200~ab\x1b[201~cd\x1b[201~", "z"}},
        {"split across reads", {"\x1b[200~ab\x1b[2", "01~c", "d\x1b[201~", "z"}},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        std::deque<DecodedKey> command;
        decoder.divertTo(&command);
        long long now = 0;
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            now = i + 1 == c.reads.size() ? now + 100 : now + 5;
            decoder.feed(c.reads[i].data(), c.reads[i].size(), now);
        }
        decoder.expire(now + KeyDecoder::sequenceTimeoutMs);
        std::string seen;
        for (const DecodedKey& key : command) {
            if (key.stroke.name == KeyName::PasteStart) seen += '[';
            else if (key.stroke.name == KeyName::PasteEnd) seen += ']';
            else seen += std::string(1, static_cast<char>(key.stroke.character)) + (key.pasted ? "" : "'");
        }
        EXPECT_EQ(seen, "[abcd]z'") << c.name;
        EXPECT_EQ(decoder.keyCount(), 0u) << c.name;
    }
}

// While a command runs its keys and reports go to its own queue; the
// prompt's queue keeps the keys held for it, and reports never reach it.
TEST(KeyDecoder, AFedCommandsKeysGoToItsQueueAndReportsNeverToThePrompt) {
    KeyDecoder decoder;
    decoder.feed("a", 1, 0);
    std::deque<DecodedKey> command;
    decoder.divertTo(&command);
    const std::string typed = "b\x1b[1;2A\x1b[<0;3;4M\x1b[I\x1b";
    decoder.feed(typed.data(), typed.size(), 10);
    decoder.feed("\0", 1, 11);  // Ctrl-Space: for the command only; ends the pending Esc
    ASSERT_EQ(command.size(), 6u);
    EXPECT_EQ(command[0].stroke.character, U'b');
    EXPECT_EQ(command[1].stroke.name, KeyName::Up);
    EXPECT_EQ(command[1].stroke.modifiers, shiftModifier);
    EXPECT_EQ(command[1].text, sc(72));  // Shift with a cursor key is the plain key at the prompt
    EXPECT_EQ(command[2].stroke.name, KeyName::Mouse);
    EXPECT_EQ(command[2].stroke.mouse.column, 3);
    EXPECT_EQ(command[2].stroke.mouse.row, 4);
    EXPECT_EQ(command[3].stroke.name, KeyName::FocusIn);
    EXPECT_EQ(command[4].stroke.character, U'\x1b');
    EXPECT_EQ(command[5].text, "");
    EXPECT_EQ(command[5].stroke.name, KeyName::Character);
    EXPECT_EQ(decoder.keyCount(), 1u);
    decoder.divertTo(nullptr);
    const char lateBytes[] = "\x1b[<0;3;4m\x1b[O\0c";
    const std::string late(lateBytes, sizeof lateBytes - 1);
    decoder.feed(late.data(), late.size(), 20);
    EXPECT_EQ(drain(decoder), Keys({ch('a'), ch('c')}));
}

// The mouse's original form (CSI M and three bytes) is known only while the
// host reports the mouse; otherwise CSI M stays what it was.
TEST(KeyDecoder, TheMousesOriginalFormOnlyWhileReportsAreOn) {
    KeyDecoder decoder;
    std::deque<DecodedKey> command;
    decoder.divertTo(&command);
    decoder.feed("\x1b[M *%", 6, 0);
    ASSERT_EQ(command.size(), 3u);  // CSI M swallowed, " *%" typed
    command.clear();
    decoder.setMouseReportsOn(true);
    decoder.feed("\x1b[M", 3, 10);
    decoder.feed("#\xff\xff", 3, 11);  // torn, and at the far corner of a wide screen
    ASSERT_EQ(command.size(), 1u);
    EXPECT_EQ(command[0].stroke.name, KeyName::Mouse);
    EXPECT_FALSE(command[0].stroke.mouse.pressed);
    EXPECT_EQ(command[0].stroke.mouse.column, 223);
}

}  // namespace

namespace {

// A paste that comes when typed keys fill the queue: refused, and the queue
// stays within its bound (the refused key found no room either).
TEST(KeyDecoder, APasteIntoAQueueFullOfTypedKeysKeepsTheBound) {
    KeyDecoder decoder;
    const std::string typed(KeyDecoder::maxKeys, 'a');
    decoder.feed(typed.data(), typed.size(), 0);
    const std::string paste = "\x1b[200~x\x1b" "b\x1b[201~";
    decoder.feed(paste.data(), paste.size(), 100);
    EXPECT_EQ(decoder.keyCount(), KeyDecoder::maxKeys);
}

}  // namespace
