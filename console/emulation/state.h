// The emulation's state, shared by its files: the emulator and its pen, the
// saved cells of the alternate screen, the input filter's place in the byte
// stream, the plain-text fast path, and the replies owed to the command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <vterm.h>

#include "console/emulation/emulation.h"
#include "console/keys/cp437.h"
#include "console/model/screen.h"

struct Pen {
    int foreground = -1;  // PC colour or -1 for the default
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool concealed = false;  // SGR 8, which the emulator does not know: drawn in the background colour
};

// The character sets as the emulator holds them (G0-G3 and the one shifted
// in), tracked beside it because its DECSC and DECRC leave them out.
struct CharacterSets {
    char designated[4] = {'B', 'B', 'B', 'B'};
    int shifted = 0;
};

struct Emulation {
    VTerm* terminal = nullptr;
    VTermState* state = nullptr;
    int defaultForeground = 7;
    int defaultBackground = 0;
    Pen pen;
    std::uint8_t penAttribute = 7;
    Utf8Decoder utf8;           // the UTF-8 character under way, if any
    std::string utf8Sequence;   // its bytes so far
    int sequenceStage = 0;      // 0 text, 1 after Esc, 2 inside a control sequence
    int separators = 0;         // parameter separators so far in that sequence
    bool dropParameters = false;
    int parameterDigits = 0;    // significant digits of the parameter under way
    // A device control string under way (Esc P ... ST), watched for the
    // status requests the emulator answers wrongly.
    // Where the emulator's parser stands in what it was given, so that a
    // status request it would answer wrongly never reaches it whole.
    enum class ParserStage { Normal, Escape, ControlSequence, String, StringEscape };
    ParserStage parserStage = ParserStage::Normal;
    bool stringIsDevice = false;
    std::string deviceRequest;  // a device string's first bytes
    // An operating system command under way (Esc ] ... BEL or ST), watched
    // for the clipboard's writes, which are longer than the emulator keeps.
    enum class SystemString { None, AfterEscape, Body, BodyEscape };
    SystemString systemString = SystemString::None;
    std::string systemStringText;
    bool systemStringTooLong = false;
    bool parameterZero = false; // the parameter under way has its one leading zero
    std::string sequence;       // the control sequence under way, held until its final byte
    char escapeIntermediate = 0;  // the first intermediate of the escape sequence under way
    bool lastPrinted = false;   // the emulator's last input was a printed character
    CharacterSets characterSets, savedCharacterSets;
    // The last character put in a cell, which combining marks after it join.
    VTerm* lastGlyphTerminal = nullptr;
    VTermPos lastGlyphPosition{-1, -1};
    int lastGlyphWidth = 0;
    int lastGlyphCode = 0;
    int lastGlyphCount = 0;
    char32_t lastGlyphCharacters[VTERM_MAX_CHARS_PER_CELL] = {};
    std::string filtered;
    std::string guarded;        // what the guard gives the emulator of one input
    std::string repliesToSend;  // what the emulator owes the command
    bool alternateScreen = false;
    MouseTracking mouse = MouseTracking::None;  // what the command asked for
    unsigned mouseButtonsHeld = 0;  // buttons 1-3 pressed, as the command was told
    Cell savedCells[maximumScreenRows][maximumScreenColumns];
};

extern Emulation emulation;

// Most floods are plain lines: printable ASCII, carriage returns and line
// feeds. While a command has written nothing else, the emulator's modes are
// those it started in (autowrap on, the whole screen scrolling, no insert or
// origin mode, the ASCII character set), so zerak puts such text into the
// cells itself, at a fraction of the emulator's cost. The first other byte
// ends this for the command: the emulator is told where the cursor is, and
// it takes over.
struct PlainText {
    bool active = false;
    bool wrapPending = false;       // a character went into the last column
    // Whether printable bytes came, and whether the screen's size changed
    // after the last (one value, the one store a character costs).
    enum class Characters : unsigned char { None, Some, SomeBeforeResize };
    Characters characters = Characters::None;
    bool lastWasCharacter = false;  // the last byte was a printable one
    int lastRow = 0, lastColumn = 0;
    char lastCharacter = ' ';
};
extern PlainText plainText;

// The pen's colours and modes as the PC attribute of the cells it writes.
void updatePenAttribute();
// Sets the emulator's callbacks into the cells (emulation/callbacks.cpp).
void setEmulatorCallbacks();
// Enters the alternate screen (the cells saved, the screen blanked) or leaves
// it (the saved cells put back).
void switchScreens(bool alternate);

// The plain-text fast path (emulation/plain_text.cpp): takes the plain bytes
// at the start and returns how many; then hands the cursor to the emulator.
std::size_t writePlainText(const char* bytes, std::size_t length);
void handOverToEmulator();

// The input filter (emulation/input_filter.cpp): one byte of the command's
// output as the emulator may see it, appended to out.
void filterByte(unsigned char byte, std::string& out);
// Everything the emulator is given goes through here (filter_guard.cpp).
void writeToEmulatorGuarded(const char* bytes, std::size_t length);
