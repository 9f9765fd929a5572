// Running a command: the interpreter named by COMSPEC on a pseudo-terminal of
// its own, its output emulated into the console's cells, the user's keys
// passed to it, keys it left unread brought back to the keyboard, the folder
// it finished in taken on, and the failures to start it reported by number.
// Only this file knows pseudo-terminals and the emulator.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <vterm.h>

#include "console/console.h"
#include "console/cp437.h"
#include "console/glyphs.h"
#include "console/internal.h"
#include "console/palette.h"
#include "console/screen.h"
#include "console/terminal.h"

extern char** environ;

namespace {

constexpr int folderReportDescriptor = 9;  // zcmd writes the final folder here
constexpr int commandLineLimit = 124;
constexpr int frameMilliseconds = 16;
constexpr int heldKeysPollMilliseconds = 5;
// In a flood of output, reading as fast as the command writes would mean a
// wake-up and a read for every few hundred bytes. Once a frame has brought
// this much, zerak rests between reads so that the output gathers and comes
// in big reads; keys and signals still wake it at once.
// The rest is kept well short of the time in which a fast writer fills the
// pseudo-terminal (about 14 KB, some 2 ms at 8 MB/s), even when the wake-up
// comes late: a writer made to wait costs more than the reads saved.
constexpr size_t floodBytesPerFrame = 16384;
constexpr long long floodRestMicroseconds = 300;

long long monotonicMicroseconds() {
    struct timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
constexpr const char* commandTerminalType = "xterm-256color";
// What waits to be written to a command that does not read is capped, so a
// key storm or a flood of queries cannot grow memory without bound.
constexpr size_t pendingInputLimit = 1 << 20;

// ---- Colours: the emulator's pen as a PC attribute ------------------------

// -1 stands for the default colour.
int pcColourOf(const VTermColor& colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return pcColourOfXterm(colour.indexed.idx);
    return nearestPcColour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

// ---- One running command ---------------------------------------------------

struct Pen {
    int foreground = -1;  // PC colour or -1 for the default
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

struct Emulation {
    VTerm* terminal = nullptr;
    VTermState* state = nullptr;
    int defaultForeground = 7;
    int defaultBackground = 0;
    Pen pen;
    std::uint8_t penAttribute = 7;
    int utf8Pending = 0;        // bytes still to come of a UTF-8 character
    std::string utf8Sequence;   // its bytes so far
    int sequenceStage = 0;      // 0 text, 1 after Esc, 2 inside a control sequence
    int separators = 0;         // parameter separators so far in that sequence
    bool dropParameters = false;
    // The last character put in a cell, which combining marks after it join.
    VTerm* lastGlyphTerminal = nullptr;
    VTermPos lastGlyphPosition{-1, -1};
    int lastGlyphWidth = 0;
    int lastGlyphCode = 0;
    int lastGlyphCount = 0;
    char32_t lastGlyphCharacters[VTERM_MAX_CHARS_PER_CELL] = {};
    std::string filtered;
    std::string repliesToSend;  // what the emulator owes the command
    bool alternateScreen = false;
    Cell savedCells[screenRows][screenColumns];
    int masterDescriptor = -1;
};

Emulation emulation;

// Most floods are plain lines: printable ASCII, carriage returns and line
// feeds. While a command has written nothing else, the emulator's modes are
// those it started in (autowrap on, the whole screen scrolling, no insert or
// origin mode, the ASCII character set), so zerak puts such text into the
// cells itself, at a fraction of the emulator's cost. The first other byte
// ends this for the command: the emulator is told where the cursor is, and
// it takes over.
struct PlainText {
    bool active = false;
    bool wrapPending = false;       // a character went into column 80
    bool anyCharacter = false;      // printable bytes came
    bool lastWasCharacter = false;  // the last byte was a printable one
    int lastRow = 0, lastColumn = 0;
    char lastCharacter = ' ';
};

PlainText plainText;
bool plainTextAllowed = true;  // tests turn it off to compare with the emulator

void updatePenAttribute() {
    const Pen& pen = emulation.pen;
    int foreground = pen.foreground < 0 ? emulation.defaultForeground : pen.foreground;
    int background = pen.background < 0 ? emulation.defaultBackground : pen.background;
    if (pen.bold && foreground < 8) foreground += 8;
    if (pen.reverse) {
        int swapped = foreground;
        foreground = background;
        background = swapped;
    }
    emulation.penAttribute = static_cast<std::uint8_t>((pen.blink ? 128 : 0) + 16 * (background & 7) +
                                                       (foreground & 15));
}

int onGlyph(VTermGlyphInfo* info, VTermPos position, void*) {
    if (position.row < 0 || position.row >= screenRows || position.col < 0 || position.col >= screenColumns)
        return 1;
    // A combining mark with no character before it has nothing to sit on.
    if (info->width < 1) return 1;
    // The character and its combining marks; the emulator ends them with a
    // 0 unless all places are taken.
    char32_t characters[VTERM_MAX_CHARS_PER_CELL];
    int count = 0;
    while (count < VTERM_MAX_CHARS_PER_CELL && info->chars[count]) {
        characters[count] = info->chars[count];
        ++count;
    }
    int code = cellCodeFor(characters, count);
    putCell(position.row + 1, position.col + 1, static_cast<std::uint8_t>(code), emulation.penAttribute);
    Emulation& e = emulation;
    e.lastGlyphTerminal = e.terminal;
    e.lastGlyphPosition = position;
    e.lastGlyphWidth = info->width;
    e.lastGlyphCode = code;
    e.lastGlyphCount = count;
    std::copy(characters, characters + count, e.lastGlyphCharacters);
    // A wide character's other cell is a blank: the terminal shows the
    // one-cell stand-in, and the columns after it stay where the command put them.
    for (int extra = 1; extra < info->width && position.col + extra < screenColumns; ++extra)
        putCell(position.row + 1, position.col + 1 + extra, ' ', emulation.penAttribute);
    return 1;
}

bool clipRect(VTermRect& rect) {
    if (rect.start_row < 0) rect.start_row = 0;
    if (rect.start_col < 0) rect.start_col = 0;
    if (rect.end_row > screenRows) rect.end_row = screenRows;
    if (rect.end_col > screenColumns) rect.end_col = screenColumns;
    return rect.start_row < rect.end_row && rect.start_col < rect.end_col;
}

int onErase(VTermRect rect, int, void*) {
    if (!clipRect(rect)) return 1;
    for (int row = rect.start_row; row < rect.end_row; ++row)
        fillCells(row + 1, rect.start_col + 1, rect.end_col, ' ', emulation.penAttribute);
    return 1;
}

int onMoveRect(VTermRect destination, VTermRect source, void*) {
    if (!clipRect(destination) || !clipRect(source)) return 1;
    int height = destination.end_row - destination.start_row;
    int width = destination.end_col - destination.start_col;
    if (source.end_row - source.start_row < height) height = source.end_row - source.start_row;
    if (source.end_col - source.start_col < width) width = source.end_col - source.start_col;
    bool downwards = destination.start_row > source.start_row;
    for (int i = 0; i < height; ++i) {
        int k = downwards ? height - 1 - i : i;
        std::memmove(&rowCells(destination.start_row + k + 1)[destination.start_col],
                     &rowCells(source.start_row + k + 1)[source.start_col], sizeof(Cell) * width);
        screen.rowChanged[destination.start_row + k] = true;
    }
    return 1;
}

int onScrollRect(VTermRect rect, int downward, int rightward, void*) {
    // Whole-width scrolls go to the terminal as real scrolls; the rest the
    // emulator breaks into moves and erases.
    if (rightward != 0 || rect.start_col != 0 || rect.end_col != screenColumns) return 0;
    if (!clipRect(rect)) return 1;
    scrollRows(rect.start_row + 1, rect.end_row, downward, emulation.penAttribute);
    return 1;
}

int onMoveCursor(VTermPos position, VTermPos, int, void*) {
    if (position.row >= 0 && position.row < screenRows) screen.row = position.row + 1;
    if (position.col >= 0 && position.col < screenColumns) screen.column = position.col + 1;
    screen.wrapPending = false;
    return 1;
}

int onPenAttribute(VTermAttr attribute, VTermValue* value, void*) {
    Pen& pen = emulation.pen;
    switch (attribute) {
    case VTERM_ATTR_BOLD: pen.bold = value->boolean; break;
    case VTERM_ATTR_BLINK: pen.blink = value->boolean; break;
    case VTERM_ATTR_REVERSE: pen.reverse = value->boolean; break;
    case VTERM_ATTR_FOREGROUND: pen.foreground = pcColourOf(value->color); break;
    case VTERM_ATTR_BACKGROUND: pen.background = pcColourOf(value->color); break;
    default: return 1;
    }
    updatePenAttribute();
    return 1;
}

void switchScreens(bool alternate) {
    if (alternate == emulation.alternateScreen) return;
    if (alternate) {
        for (int row = 1; row <= screenRows; ++row)
            std::memcpy(emulation.savedCells[row - 1], rowCells(row), sizeof emulation.savedCells[0]);
        for (int row = 1; row <= screenRows; ++row)
            fillCells(row, 1, screenColumns, ' ', emulation.penAttribute);
    } else {
        for (int row = 1; row <= screenRows; ++row)
            std::memcpy(rowCells(row), emulation.savedCells[row - 1], sizeof emulation.savedCells[0]);
        markAllChanged();
    }
    emulation.alternateScreen = alternate;
}

int onTerminalProperty(VTermProp property, VTermValue* value, void*) {
    switch (property) {
    case VTERM_PROP_CURSORVISIBLE: screen.cursorVisible = value->boolean; break;
    case VTERM_PROP_CURSORSHAPE:
        if (value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE) {
            screen.shapeStart = 6;
            screen.shapeStop = 7;
        } else {
            screen.shapeStart = 0;
            screen.shapeStop = 7;
        }
        break;
    case VTERM_PROP_ALTSCREEN: switchScreens(value->boolean); break;
    default: break;
    }
    return 1;
}

int onBell(void*) {
    ringTerminalBell();
    return 1;
}

// A console of ours asks for the attribute under its cursor with CSI > 437 n
// (a form terminals ignore; the emulator passes unknown ones here).
int onUnknownCsi(const char* leader, const long arguments[], int argumentCount, const char*,
                 char command, void*) {
    if (!leader || std::strcmp(leader, ">") != 0 || command != 'n' || argumentCount < 1 ||
        CSI_ARG(arguments[0]) != 437)
        return 0;
    int row = screen.row, column = screen.column;
    std::string reply = "\033[>437;" + std::to_string(cellAt(row, column).attribute) + "n";
    emulation.repliesToSend += reply;
    return 1;
}

void onEmulatorOutput(const char* bytes, size_t length, void*) {
    if (emulation.repliesToSend.size() < pendingInputLimit) emulation.repliesToSend.append(bytes, length);
}

const VTermStateCallbacks stateCallbacks = {
    onGlyph, onMoveCursor, onScrollRect, onMoveRect, onErase, nullptr,
    onPenAttribute, onTerminalProperty, onBell, nullptr, nullptr,
};

const VTermParserCallbacks fallbackCallbacks = {
    nullptr, nullptr, nullptr, onUnknownCsi, nullptr, nullptr, nullptr,
};

void startEmulation(int masterDescriptor) {
    emulation.masterDescriptor = masterDescriptor;
    emulation.terminal = vterm_new(screenRows, screenColumns);
    vterm_set_utf8(emulation.terminal, 1);
    emulation.state = vterm_obtain_state(emulation.terminal);
    // Reset first: it erases through the callbacks, which must not reach the cells.
    vterm_state_reset(emulation.state, 1);
    // A character before the callbacks, so that a repeat (CSI b) before the
    // command's first character has something to repeat: with nothing, the
    // emulator loops for ever.
    vterm_input_write(emulation.terminal, " ", 1);
    vterm_state_set_callbacks(emulation.state, &stateCallbacks, nullptr);
    vterm_state_set_unrecognised_fallbacks(emulation.state, &fallbackCallbacks, nullptr);
    vterm_output_set_callback(emulation.terminal, onEmulatorOutput, nullptr);
    emulation.defaultForeground = screen.attribute & 15;
    emulation.defaultBackground = (screen.attribute >> 4) & 7;
    emulation.pen = Pen();
    emulation.pen.blink = (screen.attribute & 128) != 0;
    updatePenAttribute();
    emulation.utf8Pending = 0;
    emulation.utf8Sequence.clear();
    emulation.sequenceStage = 0;
    emulation.alternateScreen = false;
    emulation.repliesToSend.clear();
    // The command starts at the console's cursor, in the current colours.
    std::string start = "\033[" + std::to_string(cursorRow()) + ";" + std::to_string(cursorColumn()) + "H";
    if (screen.attribute & 128) start += "\033[5m";
    vterm_input_write(emulation.terminal, start.data(), start.size());
    plainText = PlainText();
    plainText.active = plainTextAllowed;
}

void stopEmulation() {
    if (emulation.alternateScreen) switchScreens(false);
    vterm_free(emulation.terminal);
    emulation.terminal = nullptr;
    emulation.state = nullptr;
}

int plainLineFeed(int row) {
    if (row < screenRows) return row + 1;
    scrollRows(1, screenRows, 1, emulation.penAttribute);
    return row;
}

// Takes the plain bytes at the start; returns how many.
size_t writePlainText(const char* bytes, size_t length) {
    PlainText& plain = plainText;
    int row = screen.row, column = screen.column;
    size_t i = 0;
    for (; i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            if (plain.wrapPending) {
                column = 1;
                row = plainLineFeed(row);
                plain.wrapPending = false;
            }
            putCell(row, column, byte, emulation.penAttribute);  // ASCII is its own CP437 code
            plain.lastRow = row;
            plain.lastColumn = column;
            plain.lastCharacter = static_cast<char>(byte);
            plain.lastWasCharacter = true;
            plain.anyCharacter = true;
            if (column == screenColumns) plain.wrapPending = true;
            else ++column;
        } else if (byte == '\r') {
            column = 1;
            plain.wrapPending = false;
            plain.lastWasCharacter = false;
        } else if (byte == '\n' && !plain.wrapPending) {
            // (The emulator keeps a pending wrap over a line feed; that rare
            // case, a full line and a bare line feed, is left to it.)
            row = plainLineFeed(row);
            plain.lastWasCharacter = false;
        } else {
            break;
        }
    }
    screen.row = row;
    screen.column = column;
    return i;
}

std::string cursorTo(int row, int column) {
    return "\033[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The emulator takes over where the plain text left the cursor. It is given
// the text's last character again, so that the character CSI b repeats is
// the same. When the text ended on that character, it goes into its own
// cell, which also leaves the cursor and a pending wrap as they were. After
// a line end it goes into the top left cell, whose content is put back: the
// emulator keeps no cells of its own, and the cursor is then moved on.
void handOverToEmulator() {
    PlainText& plain = plainText;
    plain.active = false;
    if (!plain.anyCharacter) {
        std::string move = cursorTo(screen.row, screen.column);
        vterm_input_write(emulation.terminal, move.data(), move.size());
        return;
    }
    if (plain.lastWasCharacter) {
        std::string again = cursorTo(plain.lastRow, plain.lastColumn) + plain.lastCharacter;
        vterm_input_write(emulation.terminal, again.data(), again.size());
        return;
    }
    int row = screen.row, column = screen.column;
    Cell corner = cellAt(1, 1);
    std::string again = cursorTo(1, 1) + plain.lastCharacter;
    vterm_input_write(emulation.terminal, again.data(), again.size());
    putCell(1, 1, corner.code, corner.attribute);
    std::string move = cursorTo(row, column);
    vterm_input_write(emulation.terminal, move.data(), move.size());
}

// Whole UTF-8 characters pass unchanged, so that the emulator gives each its
// width (two cells for a wide one); combining marks join the cell of the
// character before them here; broken or overlong characters, surrogates and
// C1 controls become "?". Control sequences keep at most 16 parameters: the
// emulator cannot take more.
constexpr int emulatorParameterLimit = 16;

void filterByte(unsigned char byte, std::string& out) {
    Emulation& e = emulation;
    // Inside a control sequence only ASCII counts; anything else is dropped,
    // so that the emulator and the count of parameters agree.
    if (e.sequenceStage == 2 && byte >= 0x80) return;
    if (e.utf8Pending > 0) {
        if ((byte & 0xC0) == 0x80) {
            e.utf8Sequence += static_cast<char>(byte);
            if (--e.utf8Pending == 0) {
                const std::string& sequence = e.utf8Sequence;
                unsigned char lead = static_cast<unsigned char>(sequence[0]);
                char32_t character = sequence.size() == 2   ? (lead & 0x1F)
                                     : sequence.size() == 3 ? (lead & 0x0F)
                                                            : (lead & 0x07);
                for (size_t k = 1; k < sequence.size(); ++k)
                    character = (character << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
                static constexpr char32_t shortestAbove[5] = {0, 0, 0x80, 0x800, 0x10000};
                bool valid = character >= shortestAbove[sequence.size()] && character <= 0x10FFFF &&
                             (character < 0xD800 || character > 0xDFFF) && character >= 0xA0;
                if (!valid) {
                    out += '?';
                } else if (!isCombiningMark(character)) {
                    out += sequence;
                } else {
                    // A mark joins the character before it here, not in the
                    // emulator: that one loses a mark that comes in a later
                    // read after a character in the last column. A mark with
                    // no character just before the cursor is dropped.
                    if (!out.empty()) {
                        vterm_input_write(e.terminal, out.data(), out.size());
                        out.clear();
                    }
                    VTermPos cursor;
                    vterm_state_get_cursorpos(e.state, &cursor);
                    const VTermPos& last = e.lastGlyphPosition;
                    bool follows = e.lastGlyphTerminal == e.terminal && cursor.row == last.row &&
                                   (cursor.col == last.col + e.lastGlyphWidth ||
                                    (cursor.col == last.col && last.col + e.lastGlyphWidth >= screenColumns));
                    if (follows && e.lastGlyphCount < VTERM_MAX_CHARS_PER_CELL &&
                        cellAt(last.row + 1, last.col + 1).code == e.lastGlyphCode) {
                        e.lastGlyphCharacters[e.lastGlyphCount++] = character;
                        e.lastGlyphCode = cellCodeFor(e.lastGlyphCharacters, e.lastGlyphCount);
                        putCell(last.row + 1, last.col + 1, static_cast<std::uint8_t>(e.lastGlyphCode),
                                cellAt(last.row + 1, last.col + 1).attribute);
                    }
                }
            }
            return;
        }
        out += '?';  // a broken character
        e.utf8Pending = 0;
    }
    if (byte >= 0x80) {
        e.sequenceStage = 0;
        if (byte >= 0xC2 && byte <= 0xF4) {
            e.utf8Pending = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
            e.utf8Sequence.assign(1, static_cast<char>(byte));
        } else {
            out += '?';
        }
        return;
    }
    if (byte == 0x1B) {
        e.sequenceStage = 1;
    } else if (byte < 0x20 || byte == 0x7F) {
        // The emulator acts on control codes inside a sequence and goes on with it.
    } else if (e.sequenceStage == 1) {
        // Intermediates (space to "/") keep the escape going, as the emulator reads it.
        if (byte >= 0x20 && byte <= 0x2F) {
            out += static_cast<char>(byte);
            return;
        }
        e.sequenceStage = byte == '[' ? 2 : 0;
        e.separators = 0;
        e.dropParameters = false;
    } else if (e.sequenceStage == 2) {
        if (byte >= 0x40 && byte <= 0x7E) {
            e.sequenceStage = 0;
        } else if (byte >= 0x30 && byte <= 0x3F) {
            if ((byte == ';' || byte == ':') && ++e.separators >= emulatorParameterLimit) e.dropParameters = true;
            if (e.dropParameters) return;
        }
    }
    out += static_cast<char>(byte);
}

// The emulator keeps a copy of each input's text on its stack: it is given
// at most this much at a time.
constexpr size_t emulatorInputLimit = 65536;

void feedEmulator(const char* bytes, size_t length) {
    while (length > emulatorInputLimit) {
        feedEmulator(bytes, emulatorInputLimit);
        bytes += emulatorInputLimit;
        length -= emulatorInputLimit;
    }
    if (plainText.active) {
        size_t taken = writePlainText(bytes, length);
        if (taken == length) return;
        handOverToEmulator();
        bytes += taken;
        length -= taken;
    }
    bool plain = emulation.utf8Pending == 0 && emulation.sequenceStage == 0;
    for (size_t i = 0; plain && i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        plain = byte < 0x80 && byte != 0x1B;
    }
    if (plain) {
        vterm_input_write(emulation.terminal, bytes, length);
        return;
    }
    std::string& out = emulation.filtered;
    out.clear();
    for (size_t i = 0; i < length; ++i) filterByte(static_cast<unsigned char>(bytes[i]), out);
    vterm_input_write(emulation.terminal, out.data(), out.size());
}

// ---- Starting the interpreter -----------------------------------------------

int errorNumberForStart(int error, const char* path) {
    switch (error) {
    case ENOENT: {
        std::string folder = path;
        size_t slash = folder.rfind('/');
        if (slash == std::string::npos || slash == 0) return 53;
        struct stat status{};
        return stat(folder.substr(0, slash).c_str(), &status) == 0 ? 53 : 76;
    }
    case ENOTDIR: return 76;
    case EACCES:
    case EPERM:
    case EISDIR: return 75;
    case EMFILE:
    case ENFILE: return 67;
    case ENOMEM:
    case E2BIG:
    case EAGAIN: return 7;
    default: return 51;
    }
}

std::string findExecutableFolder() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    std::string folder(path, static_cast<size_t>(length));
    size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// Looked up once: zerak's own file does not move while it runs.
const std::string& executableFolder() {
    static std::string folder = findExecutableFolder();
    return folder;
}

std::vector<std::string> commandEnvironment() {
    std::vector<std::string> variables;
    const std::string& folder = executableFolder();
    bool pathSeen = false;
    for (char** entry = environ; *entry; ++entry) {
        std::string variable = *entry;
        if (variable.rfind("TERM=", 0) == 0 || variable.rfind("ZERAK_FOLDER_FD=", 0) == 0) continue;
        if (variable.rfind("PATH=", 0) == 0) {
            pathSeen = true;
            std::string value = variable.substr(5);
            std::string padded = ":" + value + ":";
            if (!folder.empty() && padded.find(":" + folder + ":") == std::string::npos)
                variable += value.empty() ? folder : ":" + folder;
        }
        variables.push_back(variable);
    }
    if (!pathSeen && !folder.empty()) variables.push_back("PATH=/usr/local/bin:/usr/bin:/bin:" + folder);
    variables.push_back(std::string("TERM=") + commandTerminalType);
    variables.push_back("ZERAK_FOLDER_FD=" + std::to_string(folderReportDescriptor));
    return variables;
}

void writeAll(int descriptor, std::string& pending) {
    while (!pending.empty()) {
        ssize_t n = write(descriptor, pending.data(), pending.size());
        if (n > 0) pending.erase(0, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;  // full: the rest goes with the next turn of the loop
    }
}

// Keys the command left unread are still in the pseudo-terminal's queue; with
// the line discipline made non-canonical they can be read back. Bytes written
// to the pseudo-terminal reach that queue a moment later, so reads go on until
// a few of them, some milliseconds apart, find nothing; keys written long
// before the command ended are all there at the first read.
void recoverTypeAhead(int slaveDescriptor, long long lastKeysWritten) {
    struct termios modes{};
    if (tcgetattr(slaveDescriptor, &modes) != 0) return;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    if (tcsetattr(slaveDescriptor, TCSANOW, &modes) != 0) return;
    int flags = fcntl(slaveDescriptor, F_GETFL);
    fcntl(slaveDescriptor, F_SETFL, flags | O_NONBLOCK);
    bool recent = monotonicMilliseconds() - lastKeysWritten < 50;
    int quietReadsNeeded = recent ? 3 : 1;
    long pauseNanoseconds = recent ? 20 * 1000000L : 2 * 1000000L;
    int quietReads = 0;
    while (quietReads < quietReadsNeeded) {
        char bytes[4096];
        ssize_t n = read(slaveDescriptor, bytes, sizeof bytes);
        if (n > 0) {
            keyDecoder().feed(bytes, static_cast<size_t>(n), monotonicMilliseconds());
            quietReads = 0;
        } else {
            ++quietReads;
            struct timespec pause = {0, pauseNanoseconds};
            if (quietReads < quietReadsNeeded) nanosleep(&pause, nullptr);
        }
    }
}

void takeOnFolder(int reportDescriptor) {
    std::string report;
    char bytes[4096];
    ssize_t n;
    while ((n = read(reportDescriptor, bytes, sizeof bytes)) > 0) report.append(bytes, static_cast<size_t>(n));
    while (!report.empty() && report.back() == '\n') report.pop_back();
    size_t lineStart = report.rfind('\n');
    std::string folder = lineStart == std::string::npos ? report : report.substr(lineStart + 1);
    if (folder.empty() || folder[0] != '/') return;
    if (chdir(folder.c_str()) == 0) setenv("PWD", folder.c_str(), 1);
}

// Zerak has no job control, so a command that stops (kill -STOP, Ctrl-Z)
// would wait for ever and hold its pending Ctrl-C. A stop of the interpreter
// is undone at once; a stop further down when the user types a key that
// signals (Ctrl-C, Ctrl-\, Ctrl-Z), so that the key can act.
bool typedASignalKey(const char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (bytes[i] == 3 || bytes[i] == 0x1C || bytes[i] == 0x1A) return true;
    return false;
}

void continueStoppedProcesses(pid_t group) {
    DIR* processes = opendir("/proc");
    if (!processes) return;
    bool stopped = false;
    while (struct dirent* entry = readdir(processes)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        char status[512];
        int descriptor = open(path, O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) continue;
        ssize_t length = read(descriptor, status, sizeof status - 1);
        close(descriptor);
        if (length <= 0) continue;
        status[length] = 0;
        // "pid (name) state ppid pgrp ...": the name may hold anything, so read after the last ")".
        const char* after = std::strrchr(status, ')');
        char state = 0;
        int parent = 0, processGroup = 0;
        if (after && std::sscanf(after + 1, " %c %d %d", &state, &parent, &processGroup) == 3 &&
            processGroup == group && state == 'T')
            stopped = true;
    }
    closedir(processes);
    if (stopped) kill(-group, SIGCONT);
}

// A key that zerak had already read, as the bytes a terminal sends for it, so
// that keys typed ahead of a command reach the command as they would have.
struct KeyBytes {
    int scanCode;
    const char* bytes;
};

constexpr KeyBytes extendedKeyBytes[] = {
    {59, "\033OP"},    {60, "\033OQ"},    {61, "\033OR"},    {62, "\033OS"},    {63, "\033[15~"},
    {64, "\033[17~"},  {65, "\033[18~"},  {66, "\033[19~"},  {67, "\033[20~"},  {68, "\033[21~"},
    {133, "\033[23~"}, {134, "\033[24~"}, {71, "\033[H"},    {72, "\033[A"},    {73, "\033[5~"},
    {75, "\033[D"},    {77, "\033[C"},    {79, "\033[F"},    {80, "\033[B"},    {81, "\033[6~"},
    {82, "\033[2~"},   {83, "\033[3~"},   {15, "\033[Z"},
};

constexpr char altLetters[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";  // scan codes 16-50

void appendKeyBytes(std::string& out, const Text& key) {
    if (key.size() == 1) {
        unsigned char code = static_cast<unsigned char>(key[0]);
        if (code == 8) out += '\x7f';
        else if (code < 128) out += static_cast<char>(code);
        else appendUtf8(out, cp437ToUnicode[code]);
        return;
    }
    if (key.size() != 2) return;
    int scanCode = static_cast<unsigned char>(key[1]);
    for (const KeyBytes& entry : extendedKeyBytes) {
        if (entry.scanCode == scanCode) {
            out += entry.bytes;
            return;
        }
    }
    if (scanCode >= 16 && scanCode <= 50 && altLetters[scanCode - 16]) {
        out += '\033';
        out += altLetters[scanCode - 16];
    }
}

// A pseudo-terminal for a command, and the pipe on which zcmd reports the
// folder it finished in.
struct CommandTerminal {
    int master = -1, slave = -1;
    char slaveName[128] = "";
    int reportRead = -1, reportWrite = -1;
};

void closeCommandTerminal(CommandTerminal& terminal) {
    for (int fd : {terminal.master, terminal.slave, terminal.reportRead, terminal.reportWrite})
        if (fd >= 0) close(fd);
    terminal = CommandTerminal();
}

// 0, or the error number for the failure.
int openCommandTerminal(CommandTerminal& terminal) {
    struct winsize size = {static_cast<unsigned short>(screenRows), static_cast<unsigned short>(screenColumns), 0, 0};
    if (openpty(&terminal.master, &terminal.slave, terminal.slaveName, nullptr, &size) != 0)
        return errno == EMFILE || errno == ENFILE ? 67 : 51;
    fcntl(terminal.master, F_SETFD, FD_CLOEXEC);
    fcntl(terminal.slave, F_SETFD, FD_CLOEXEC);
    fcntl(terminal.master, F_SETFL, fcntl(terminal.master, F_GETFL) | O_NONBLOCK);
    int reportPipe[2];
    if (pipe2(reportPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        closeCommandTerminal(terminal);
        return 67;
    }
    terminal.reportRead = reportPipe[0];
    terminal.reportWrite = reportPipe[1];
    return 0;
}

// Opening and closing a pseudo-terminal costs about as much as starting a
// small program, and every line typed runs two commands. So the next
// command's terminal is opened while a command runs, and a finished
// command's terminal is closed once the next command has started or zerak
// waits for a key: neither stands between one command and the next.
CommandTerminal spareTerminal;
CommandTerminal retiredTerminal;

struct SavedConsole {
    int row, column;
    bool wrapPending;
    std::uint8_t attribute;
    bool cursorVisible;
    int shapeStart, shapeStop;
};

void runOnPseudoTerminal(const std::string& interpreter, const Text& line, bool interactive) {
    std::vector<std::string> arguments = {interpreter};
    if (!interactive) {
        arguments.push_back("/C");
        arguments.push_back(cp437TextToUtf8(line, true));
    }
    std::vector<std::string> variables = commandEnvironment();
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    CommandTerminal terminal;
    if (spareTerminal.master >= 0) {
        terminal = spareTerminal;
        spareTerminal = CommandTerminal();
    } else if (int error = openCommandTerminal(terminal)) {
        failWithError(error, "runCommand");
    }
    const int master = terminal.master, slave = terminal.slave;

    // Spawned rather than forked: no copy of zerak's pages for a process that
    // only execs. In a session of its own, whose controlling terminal is the
    // pseudo-terminal opened there, with every signal at its default.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal.slaveName, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, terminal.reportWrite, folderReportDescriptor);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    int startError = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (startError != 0) failWithError(errorNumberForStart(startError, argv[0]), "runCommand");
    runningCommandGroup = child;
    close(terminal.reportWrite);
    terminal.reportWrite = -1;
    // While the command starts: the last command's terminal is closed, and
    // the next one's opened.
    closeRetiredCommandTerminal();
    if (openCommandTerminal(spareTerminal) != 0) spareTerminal = CommandTerminal();

    startEmulation(master);
    // Keys zerak read before the command started are held until the command
    // reads keys one by one (the line discipline made non-canonical): a
    // command that never reads must not have them echoed onto its output.
    std::vector<Text> heldKeys;
    while (keyDecoder().hasKey()) heldKeys.push_back(keyDecoder().takeKey());
    bool heldKeysGiven = heldKeys.empty();
    std::string keysToSend;
    bool keysSent = false;
    long long lastKeysWritten = monotonicMilliseconds();
    bool exited = false;
    bool frameDue = false;
    long long lastFrame = monotonicMilliseconds();
    size_t bytesThisFrame = 0;
    long long restUntil = 0;
    int input = terminalInputDescriptor();
    static char buffer[65536];
    while (!exited) {
        if (!heldKeysGiven) {
            struct termios modes{};
            if (tcgetattr(slave, &modes) == 0 && !(modes.c_lflag & ICANON)) {
                for (const Text& key : heldKeys) appendKeyBytes(keysToSend, key);
                heldKeysGiven = true;
                keysSent = true;
            }
        }
        long long wait = -1;  // microseconds
        if (frameDue) {
            long long left = (lastFrame + frameMilliseconds - monotonicMilliseconds()) * 1000;
            wait = left > 0 ? left : 0;
        }
        if (!heldKeysGiven && (wait < 0 || wait > heldKeysPollMilliseconds * 1000))
            wait = heldKeysPollMilliseconds * 1000;
        long long restLeft = restUntil - monotonicMicroseconds();
        bool resting = restLeft > 0;
        if (resting && (wait < 0 || wait > restLeft)) wait = restLeft;
        short outputEvents = resting ? 0 : POLLIN;
        short inputEvents = keysToSend.empty() && emulation.repliesToSend.empty() ? 0 : POLLOUT;
        struct pollfd ready[3] = {
            {master, static_cast<short>(outputEvents | inputEvents), 0},
            {input, POLLIN, 0},
            {signalPipeDescriptor(), POLLIN, 0},
        };
        struct timespec timeout = {static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
        int count = ppoll(ready, 3, wait < 0 ? nullptr : &timeout, nullptr);
        if (count < 0 && errno != EINTR) break;
        bool signalled = count > 0 && (ready[2].revents & POLLIN);
        if (signalled) drainSignalPipe();
        if (count > 0 && (ready[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t n = read(input, buffer, sizeof buffer);
            if (n > 0) {
                if (keysToSend.size() < pendingInputLimit) keysToSend.append(buffer, static_cast<size_t>(n));
                keysSent = true;
                if (typedASignalKey(buffer, static_cast<size_t>(n))) continueStoppedProcesses(child);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                kill(-child, SIGHUP);
                kill(-child, SIGCONT);
                restoreTerminal();
                _exit(128 + SIGHUP);
            }
        }
        if (count > 0 && (ready[0].revents & POLLIN)) {
            // Take what is there, but come back for keys and the clock between reads.
            // A read gives at most the line discipline's buffer (4 KB): a
            // read well short of it means what had gathered is taken.
            bool caughtUp = false;
            for (int reads = 0; reads < 16 && !caughtUp; ++reads) {
                ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0) break;
                feedEmulator(buffer, static_cast<size_t>(n));
                frameDue = true;
                bytesThisFrame += static_cast<size_t>(n);
                caughtUp = n < 2048;
            }
            if (bytesThisFrame >= floodBytesPerFrame) restUntil = monotonicMicroseconds() + floodRestMicroseconds;
        }
        if (!emulation.repliesToSend.empty()) writeAll(master, emulation.repliesToSend);
        if (!keysToSend.empty()) {
            writeAll(master, keysToSend);
            lastKeysWritten = monotonicMilliseconds();
        }
        // A child that ends or stops signals through the pipe; only then is it asked.
        int status;
        if (signalled && waitpid(child, &status, WNOHANG | WUNTRACED) == child) {
            if (WIFSTOPPED(status)) kill(-child, SIGCONT);
            else exited = true;
        }
        if (frameDue && (exited || monotonicMilliseconds() - lastFrame >= frameMilliseconds)) {
            renderToTerminal();
            lastFrame = monotonicMilliseconds();
            frameDue = false;
            bytesThisFrame = 0;
        }
    }
    // What the command wrote before it ended is shown; what processes it left
    // behind write later is not.
    for (int reads = 0; reads < 64; ++reads) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        feedEmulator(buffer, static_cast<size_t>(n));
    }
    runningCommandGroup = 0;
    stopEmulation();
    // Back in the order they were typed: the held keys, what the command left
    // unread, and what was still waiting to be written to it.
    if (!heldKeysGiven)
        for (const Text& key : heldKeys) keyDecoder().putBack(key);
    if (keysSent) recoverTypeAhead(slave, lastKeysWritten);
    if (!keysToSend.empty()) keyDecoder().feed(keysToSend.data(), keysToSend.size(), monotonicMilliseconds());
    takeOnFolder(terminal.reportRead);
    retiredTerminal = terminal;  // the last one was closed once this command started
}

}  // namespace

void closeRetiredCommandTerminal() {
    if (retiredTerminal.master >= 0) closeCommandTerminal(retiredTerminal);
}

void runCommand(const Text& commandLine) {
    waitForTonesToPlayOut();
    const char* comspec = getenv("COMSPEC");
    if (!comspec) failWithError(5, "runCommand");
    while (*comspec == ' ' || *comspec == '\t') ++comspec;
    std::string interpreter = comspec;
    Text line = commandLine.substr(0, commandLineLimit);

    SavedConsole saved = {screen.row, screen.column, screen.wrapPending, screen.attribute,
                          screen.cursorVisible, screen.shapeStart, screen.shapeStop};
    // The command sees the cursor where the console has it, in the start shape.
    screen.row = cursorRow();
    screen.column = cursorColumn();
    screen.wrapPending = false;
    screen.cursorVisible = true;
    screen.shapeStart = screen.shapeStop = defaultShape;
    renderToTerminal();

    if (isMemoryConsole()) {
        if (testCommandRunner) testCommandRunner(line);
    } else {
        runOnPseudoTerminal(interpreter, line, commandLine.empty());
    }

    screen.row = saved.row;
    screen.column = saved.column;
    screen.wrapPending = saved.wrapPending;
    screen.attribute = saved.attribute;
    screen.cursorVisible = saved.cursorVisible;
    screen.shapeStart = saved.shapeStart;
    screen.shapeStop = saved.shapeStop;
    // Shown with whatever the program draws next, when it next reads keys.
}

// ---- For tests: the emulator without a pseudo-terminal ------------------------

void beginTestEmulation(bool plainTextShortcut) {
    plainTextAllowed = plainTextShortcut;
    screen.row = cursorRow();
    screen.column = cursorColumn();
    screen.wrapPending = false;
    startEmulation(-1);
}

std::string feedTestEmulation(const std::string& bytes) {
    feedEmulator(bytes.data(), bytes.size());
    std::string replies;
    replies.swap(emulation.repliesToSend);
    return replies;
}

void endTestEmulation() {
    stopEmulation();
    plainTextAllowed = true;
}
