// Command output's characters as CP437 cells: the widths the emulator gives
// them, composition with combining marks, and the stand-ins for characters
// the code page lacks (look-alikes, decompositions, the DEC graphics).
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/emulation/glyphs.h"
#include "console/system/memory/memory_console.h"

namespace {

TEST(GlyphsTest, MarksComposeWithTheirBaseWhereCp437HasTheResult) {
    struct { const char32_t characters[4]; int count; int code; } cases[] = {
        {{'e', 0x301}, 2, 0x82},              // e + acute is é
        {{'E', 0x301}, 2, 0x90},              // É
        {{'c', 0x327}, 2, 0x87},              // ç
        {{'C', 0x327}, 2, 0x80},              // Ç
        {{'n', 0x303}, 2, 0xA4},              // ñ
        {{'A', 0x30A}, 2, 0x8F},              // Å
        {{'y', 0x308}, 2, 0x98},              // ÿ
        {{'u', 0x308, 0x301}, 3, 0x81},       // ü; the acute on it has no code and goes
        {{'e', 0x323, 0x301}, 3, 0x82},       // a mark that does not compose is dropped, the next still composes
        {{'a', 0x303}, 2, 'a'},               // ã is not in CP437: the base stays
        {{'x', 0x301}, 2, 'x'},
        {{0x00E9, 0x301}, 2, 0x82},           // an already composed base keeps its code
        {{0x65E5, 0x301}, 2, '?'},            // no code for the base: "?"
        {{'e'}, 1, 'e'},
        {{0x00E9}, 1, 0x82},
        {{0}, 0, ' '},                        // an empty cell
    };
    for (const auto& c : cases)
        EXPECT_EQ(cellCodeFor(c.characters, c.count), c.code) << std::hex << static_cast<unsigned>(c.characters[0]) << " " << static_cast<unsigned>(c.characters[1]);
}

TEST(GlyphsTest, MarksAndOtherCharactersOfNoWidth) {
    struct { char32_t character; bool mark; } cases[] = {
        {0x0300, true},  {0x0301, true},  {0x036F, true},  {0x0327, true},  {0x20DD, true},   // accents, enclosing circle
        {0x200B, true},  {0x200D, true},  {0x200F, true},  {0x2060, true},  {0xFEFF, true},   // zero-width, joiner, direction
        {0xFE0F, true},  {0xE0100, true}, {0x1160, true},  {0x0E31, true},  {0x093F, false},  // a spacing mark takes a cell
        {0x00AD, false}, {'e', false},    {0x00E9, false}, {0x0370, false}, {0x2013, false},
        {0x65E5, false}, {0x1F600, false}, {0x0600, false}, {0x02FF, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isCombiningMark(c.character), c.mark) << std::hex << static_cast<unsigned>(c.character);
}

TEST(GlyphsTest, CharactersWithoutACodeTakeTheirStandIn) {
    struct { char32_t character; int code; } cases[] = {
        {0x2018, '\''}, {0x2019, '\''}, {0x201A, ','},  {0x201C, '"'},  {0x201D, '"'},  {0x201E, '"'},
        {0x2032, '\''}, {0x2033, '"'},  {0x2039, '<'},  {0x203A, '>'},  {0x00B4, '\''}, {0x02BC, '\''},
        {0x2010, '-'},  {0x2011, '-'},  {0x2012, '-'},  {0x2013, '-'},  {0x2014, '-'},  {0x2015, '-'},
        {0x2212, '-'},  {0x00AD, '-'},  {0x2026, '.'},  {0x2023, '>'},  {0x2043, '-'},  {0x25E6, 'o'},
        {0x2000, ' '},  {0x2007, ' '},  {0x200A, ' '},  {0x202F, ' '},  {0x205F, ' '},  {0x3000, ' '},
        {0x21D2, 26},   {0x21D0, 27},   {0x21D4, 29},   {0x2044, '/'},  {0x2217, '*'},  {0x20AC, 'E'},
        {0x256D, 218},  {0x256E, 191},  {0x2570, 192},  {0x256F, 217},  {0x2501, 196},  {0x2503, 179},
        {0x254B, 197},  {0x25CF, 7},    {0x25B6, 16},   {0x25C0, 17},   {0x2714, 251},  {0x2717, 'x'},
        {0x00C0, 'A'},  {0x00C3, 'A'},  {0x00D8, 'O'},  {0x00E3, 'a'},  {0x00F5, 'o'},  {0x00D7, 'x'},
        {0x0107, 'c'},  {0x010D, 'c'},  {0x0141, 'L'},  {0x0142, 'l'},  {0x0151, 'o'},  {0x0160, 'S'},
        {0x0161, 's'},  {0x0178, 'Y'},  {0x017E, 'z'},  {0x017F, 's'},  {0xFF21, 'A'},  {0xFF01, '!'},
        {0xFF5E, '~'},  {0x1F600, 1},   {0x2764, 3},
        // none: "?" in the cell
        {0x65E5, -1},   {0x1F680, -1},  {0x0416, -1},   {0x05D0, -1},   {0xFFFD, '?'},  {0x2122, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(standInFor(c.character), c.code) << std::hex << static_cast<unsigned>(c.character);
        EXPECT_EQ(cellCodeFor(&c.character, 1), c.code < 0 ? '?' : c.code) << std::hex << static_cast<unsigned>(c.character);
    }
}

TEST(GlyphsTest, CharactersCp437HasKeepTheirCode) {
    struct { char32_t character; int code; } cases[] = {
        {0x2022, 7}, {0x2192, 26}, {0x00A0, 255}, {0x00AB, 174}, {0x2500, 196}, {0x00E9, 0x82}, {'A', 'A'},
    };
    for (const auto& c : cases) EXPECT_EQ(cellCodeFor(&c.character, 1), c.code) << std::hex << static_cast<unsigned>(c.character);
}

// The stand-ins of characters CP437 lacks, by kind: each maps to the glyph
// that looks like it or stands for it; what has none, or whose base alone
// would say something else, stays "?".
TEST(GlyphsTest, LookAlikesTakeTheCp437GlyphTheyResemble) {
    struct { char32_t character; int code; } cases[] = {
        // Signs CP437 has in one form, in their variants.
        {0x2A7D, 243}, {0x2A7E, 242}, {0x2266, 243}, {0x2267, 242},   // slanted and over-equal <= and >=
        {0x25BD, 31},  {0x25BF, 31},  {0x2207, 31},  {0x25B3, 30},    // white triangles, nabla
        {0x25B7, 16},  {0x25C1, 17},  {0x25C7, 4},   {0x2662, 4},     // white pointers, diamonds
        {0x2661, 3},   {0x2664, 6},   {0x2667, 5},   {0x2669, 13},    // white suits, a quarter note
        {0x25EF, 9},   {0x26AB, 7},   {0x2600, 15},  {0x00A4, 15},    // circles, the sun
        {0x2202, 235}, {0x2205, 237}, {0x2208, 238}, {0x2211, 228},   // mathematical look-alikes
        {0x03B2, 225}, {0x03BC, 230}, {0x2126, 234}, {0x2713, 251},
        {0x0251, 224}, {0x025B, 238}, {0x03C2, 229}, {0x20A4, 156},
        {0x03B8, 233}, {0x1E9E, 225}, {0x267E, 236}, {0x2630, 240}, {0x2797, 246}, {0xFF65, 250},
        // Arrows of every weight and style.
        {0x21D1, 24},  {0x21D3, 25},  {0x2B05, 27},  {0x27F6, 26},  {0x21D5, 18},  {0x27FA, 29},
        // Box drawing: heavy and mixed as light, double kept, rounded, dashed.
        {0x251D, 195}, {0x2528, 180}, {0x252F, 194}, {0x2538, 193}, {0x254B, 197}, {0x2547, 197},
        {0x250E, 218}, {0x2512, 191}, {0x2516, 192}, {0x251A, 217}, {0x254D, 196}, {0x257D, 179},
        {0x2550, 205}, {0x256C, 206}, {0x2573, 'X'},
        // Block elements.
        {0x2587, 219}, {0x2583, 220}, {0x2581, '_'}, {0x2595, 222}, {0x259A, 177}, {0x2599, 219},
        // The DEC scan lines and control pictures (as the glyph CP437 shows for the control).
        {0x23BA, 223}, {0x23BB, 196}, {0x23BC, 196}, {0x23BD, '_'}, {0x2409, 9},   {0x240A, 10},
        {0x241B, 27},  {0x2424, 10},  {0x2421, 127},
        // Decomposed: a letter as its base, or as the CP437 letter with one of its marks.
        {0x0159, 'r'}, {0x0151, 'o'}, {0x1EA1, 'a'}, {0x01D8, 0x81}, {0x1E16, 0x90}, {0x1EBF, 0x88},
        {0x03AC, 224}, {0x038F, 234}, {0x212B, 0x8F}, {0x212A, 'K'}, {0x0218, 'S'}, {0x1F00, 224},
        // Decomposed: full-width, mathematical, circled, superscript and letterlike forms.
        {0xFF04, '$'}, {0xFFE1, 156}, {0xFFE8, 179}, {0xFFEB, 26},  {0x1D400, 'A'}, {0x1D6FC, 224},
        {0x1D70B, 227}, {0x24B6, 'A'}, {0x2074, '4'}, {0x2082, '2'}, {0x2102, 'C'}, {0x213C, 227},
        // None: several characters, a negation, a spacing accent, a syllable, a script CP437 lacks.
        {0xFB01, '?'}, {0x2122, '?'}, {0x2474, '?'}, {0x2260, '?'}, {0x226E, '?'}, {0x2209, '?'},
        {0x02D8, '?'}, {0xAC00, '?'}, {0x0416, '?'}, {0x2603, '?'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cellCodeFor(&c.character, 1), c.code) << std::hex << static_cast<unsigned>(c.character);
}

// Every character of the DEC special graphics set, as the emulator gives it,
// takes the CP437 glyph that looks like it; only "not equal" has none.
TEST(GlyphsTest, TheDecSpecialGraphicsTakeTheirCp437Glyphs) {
    const char* const letters = "`abcdefghijklmnopqrstuvwxyz{|}~";
    const int codes[] = {
        4,   177, 9,   12,  13,  10,  248, 241, 10,  11,    // diamond, shade, HT FF CR LF, degree, plus-minus, NL VT
        217, 191, 218, 192, 197, 223, 196, 196, 196, '_',   // corners, crossing, scan lines 1 3 5 7 9
        195, 180, 193, 194, 179, 243, 242, 227, '?', 156,   // tees, vertical, <= >=, pi, not equal, pound
        250,                                                // centred dot
    };
    openMemoryConsole();
    setColours(7, 0);
    beginTestEmulation(false);
    feedTestEmulation(std::string("\033[3;1H\033(0") + letters + "\033(B|");
    for (int i = 0; letters[i] != '\0'; ++i)
        EXPECT_EQ(readScreenCharacter(3, i + 1), codes[i]) << "DEC graphics " << letters[i];
    EXPECT_EQ(readScreenCharacter(3, 32), '|');
    endTestEmulation();
}

// Through the emulator: the cells each character takes.
class GlyphCellsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        openMemoryConsole();
        setColours(7, 0);
        moveCursor(5, 1);
        beginTestEmulation(GetParam());
    }
    void TearDown() override { endTestEmulation(); }
};

TEST_P(GlyphCellsTest, WideCharactersTakeTwoCellsAndMarksNone) {
    struct { const char* bytes; const char* cells; } cases[] = {
        {"A\xE6\x97\xA5" "B|", "A? B|"},                        // CJK: a stand-in, then the reserved cell
        {"\xF0\x9F\x98\x80x", "\x01 x"},                         // an emoji face
        {"\xF0\x9F\x9A\x80x", "? x"},                            // an emoji without a stand-in
        {"\xEF\xBC\xA1\xEF\xBC\xA2|", "A B |"},                  // full-width letters
        {"\xE3\x80\x80|", "  |"},                                // the ideographic space
        {"e\xCC\x81x", "\x82x"},                                 // e + U+0301: é in one cell
        {"e\xCC\x81\xCC\x88x", "\x82x"},                         // a second mark goes
        {"a\xCC\x83x", "ax"},                                    // ã: the base stays
        {"\xE6\x97\xA5\xCC\x81|", "? |"},                        // a mark on a wide character
        {"a\xE2\x80\x8B" "b", "ab"},                             // a zero-width space takes no cell
        {"\xE2\x80\x98x\xE2\x80\x99 \xE2\x80\x9Cy\xE2\x80\x9D", "'x' \"y\""},
        {"a\xE2\x80\x93" "b\xE2\x80\xA6|", "a-b.|"},
        {"\xC2\x85x", "?x"},                                     // a C1 control as UTF-8: no width, "?"
        // Ill-formed sequences: a "?" for each byte that cannot go on the
        // character, as Unicode advises for its replacement character.
        {"\xE0\x80\xAFx", "???x"},                               // overlong
        {"\xED\xA0\x80x", "???x"},                               // a surrogate
        {"\xF4\x90\x80\x80x", "????x"},                         // beyond U+10FFFF
    };
    for (const auto& c : cases) {
        feedTestEmulation("\033[5;1H\033[2K" + std::string(c.bytes));
        std::string expected = c.cells;
        EXPECT_EQ(screenRowText(5).substr(0, expected.size() + 1), Text(expected + " ")) << c.bytes;
    }
}

TEST_P(GlyphCellsTest, TheCursorAndLaterColumnsFollowTheWidths) {
    // Columns as a command counts them: the cursor after "A日B" is at column 5.
    feedTestEmulation("\033[5;1HA\xE6\x97\xA5" "B");
    EXPECT_EQ(cursorColumn(), 5);
    feedTestEmulation("\033[5;4H|");  // column 4 is B's
    EXPECT_EQ(screenRowText(5).substr(0, 4), Text("A? |"));
    // A combining mark arriving in a later read still joins its base.
    feedTestEmulation("\033[6;1He");
    feedTestEmulation("\xCC");
    feedTestEmulation("\x81x");
    EXPECT_EQ(screenRowText(6).substr(0, 3), Text("\x82x "));
    // A wide character that does not fit in column 80 goes to the next row.
    feedTestEmulation("\033[7;80H\xE6\x97\xA5");
    EXPECT_EQ(readScreenCharacter(7, 80), ' ');
    EXPECT_EQ(screenRowText(8).substr(0, 2), Text("? "));
    EXPECT_EQ(cursorRow(), 8);
    EXPECT_EQ(cursorColumn(), 3);
    // A mark after a character in column 80, in a later read, joins it; the
    // wrap still waits for the next character.
    feedTestEmulation("\033[9;79Hxe");
    feedTestEmulation("\xCC\x81");
    EXPECT_EQ(readScreenCharacter(9, 80), 0x82);
    EXPECT_EQ(cursorRow(), 9);
    feedTestEmulation("y");
    EXPECT_EQ(readScreenCharacter(10, 1), 'y');
    // A mark with no character just before the cursor has nothing to join.
    feedTestEmulation("\033[12;1Hab\r\xCC\x81");
    EXPECT_EQ(screenRowText(12).substr(0, 3), Text("ab "));
    feedTestEmulation("\033[13;1Hab\033[D\xCC\x81");
    EXPECT_EQ(screenRowText(13).substr(0, 3), Text("ab "));
    EXPECT_EQ(cursorColumn(), 2);
    // Marks in the colours of their character's cell.
    feedTestEmulation("\033[14;1H\033[31me\033[32m\xCC\x81");
    EXPECT_EQ(readScreenCharacter(14, 1), 0x82);
    EXPECT_EQ(readScreenAttribute(14, 1), 0x04);
}

INSTANTIATE_TEST_SUITE_P(PlainTextShortcut, GlyphCellsTest, ::testing::Bool());

}  // namespace
