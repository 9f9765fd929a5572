// The host terminal and the renderer. The renderer keeps a copy of what the
// terminal shows and sends only the cells that differ from the model, scrolls
// as real scroll-region scrolls, and the cursor last, all in one write.
#include "console/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/cp437.h"
#include "console/internal.h"
#include "console/terminfo.h"
#include "console/screen.h"

namespace {

// Marks a shown cell whose real content is not known. forgetRows writes it so that renderRow finds
// a difference from the model and sends the cell again.
constexpr std::uint16_t unknownShown = 0xFFFF;
constexpr int unknown = -1;

// The renderer's record of the terminal's state. A sequence goes out when the wanted value differs
// from the one recorded here, so each write must update its field, and a field set to unknown
// forces the next send.
struct Renderer {
    Cell shown[screenRows][screenColumns];
    int cursorRow = unknown;  // where the terminal's cursor stands, 1-based
    int cursorColumn = unknown;
    int attribute = unknown;  // the SGR state last sent, as a PC attribute
    int regionTop = unknown, regionBottom = unknown;
    int cursorVisible = unknown;  // 0 or 1
    int cursorStyle = unknown;    // DECSCUSR parameter last sent
    int rows = screenRows, columns = screenColumns;
    bool utf8 = true;
    int colours = 256;
    bool shapes = true;  // the terminal takes DECSCUSR
    std::string hideCursor = "\033[?25l";
    std::string showCursor = "\033[?25h";
    std::string out;
};

struct HostTerminal {
    TerminalKind kind = TerminalKind::Memory;
    bool rawModeSet = false;
    // Filled by setRawMode before it changes anything, and written back by restoreTerminal when
    // rawModeSet is true.
    struct termios savedModes{};
    int inputDescriptor = -1;
    int outputDescriptor = -1;
    // Makes restoreTerminal run once. It is a volatile sig_atomic_t because a signal handler may
    // read and set it while normal code is running.
    volatile sig_atomic_t restored = 0;
    std::string memoryOutput;
};

Renderer renderer;
HostTerminal host;

// PC colour numbers 0-7 in ANSI order and back.
constexpr int pcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Takes numbers from 0 up; a negative one appends nothing. The digits come out lowest first and
// are appended in reverse: 25 is stored as '5', '2' and sent as "25".
void appendNumber(std::string& out, int number) {
    char digits[12];
    int length = 0;
    if (number == 0) digits[length++] = '0';
    while (number > 0) {
        digits[length++] = static_cast<char>('0' + number % 10);
        number /= 10;
    }
    while (length > 0) out += digits[--length];
}

void appendCursorMove(std::string& out, int row, int column) {
    out += "\033[";
    appendNumber(out, row);
    out += ';';
    appendNumber(out, column);
    out += 'H';
}

// Bits 0-3 of the attribute are the foreground, bits 4-6 the background and bit 7 blinking. The
// leading 0 clears bold and blink left by the previous attribute. For example, 0x1E has foreground
// 14 and background 1: with 16 or more colours it gives "\033[0;93;44m", with fewer
// "\033[0;1;33;44m", where bold stands for the bright half.
void appendAttribute(std::string& out, int attribute) {
    int foreground = attribute & 15;
    int background = (attribute >> 4) & 7;
    out += "\033[0;";
    if (attribute & 128) out += "5;";
    if (foreground >= 8 && renderer.colours < 16) {
        out += "1;3";
        appendNumber(out, pcToAnsi[foreground - 8]);
    } else if (foreground >= 8) {
        out += '9';
        appendNumber(out, pcToAnsi[foreground - 8]);
    } else {
        out += '3';
        appendNumber(out, pcToAnsi[foreground]);
    }
    out += ";4";
    appendNumber(out, pcToAnsi[background]);
    out += 'm';
}

// An ASCII stand-in for each glyph, for terminals without UTF-8.
char asciiGlyph(int code) {
    if (code >= 32 && code < 127) return static_cast<char>(code);
    // The straight lines must be tested before the range 179-218 below, which would otherwise turn
    // them into '+' like the corners and junctions.
    if (code == 179 || code == 186) return '|';
    if (code == 196 || code == 205) return '-';
    if (code >= 176 && code <= 178) return '#';
    if (code >= 179 && code <= 218) return '+';
    if (code == 219 || code == 254) return '#';
    if (code == 0 || code == 255) return ' ';
    int unicode = static_cast<int>(cp437ToUnicode[code]);
    if (unicode < 128) return static_cast<char>(unicode);
    return '?';
}

void appendGlyph(std::string& out, int code) {
    if (code >= 32 && code < 127) {
        out += static_cast<char>(code);
    } else if (renderer.utf8) {
        appendUtf8(out, cp437ToUnicode[code]);
    } else {
        out += asciiGlyph(code);
    }
}

// A region scroll is replayed only when the whole screen fits. On a smaller terminal the rows or
// columns of the region would not match those of the model.
bool terminalIsFull() {
    return renderer.rows >= screenRows && renderer.columns >= screenColumns;
}

// Rows count from 1 and both ends are included; when top is greater than bottom nothing happens.
void forgetRows(int top, int bottom) {
    for (int row = top; row <= bottom; ++row)
        for (Cell& cell : renderer.shown[row - 1]) cell = {unknownShown, 0};
}

// A positive count moves the rows up, a negative one down. The same move is made in shown, so that
// renderRow then compares against what the terminal really holds. With top 1, bottom 24 and count
// 1, rows 2-24 move to 1-23 and row 24 is forgotten.
void replayScroll(const ScrollEvent& event) {
    int height = event.bottom - event.top + 1;
    int distance = event.count > 0 ? event.count : -event.count;
    // A scroll by the full height or more leaves no old row worth keeping, so forgetting the rows
    // and repainting them is enough.
    if (!terminalIsFull() || distance >= height) {
        forgetRows(event.top, event.bottom);
        return;
    }
    std::string& out = renderer.out;
    if (renderer.regionTop != event.top || renderer.regionBottom != event.bottom) {
        out += "\033[";
        appendNumber(out, event.top);
        out += ';';
        appendNumber(out, event.bottom);
        out += 'r';
        renderer.regionTop = event.top;
        renderer.regionBottom = event.bottom;
    }
    if (event.count > 0) {
        // A newline scrolls the region only from its bottom row, so the cursor goes there first.
        // Setting a region also homes the cursor, which this move makes harmless.
        appendCursorMove(out, event.bottom, 1);
        for (int i = 0; i < distance; ++i) out += '\n';
        // Going from top to bottom reads each source row before it is overwritten; the downward
        // scroll below runs the other way for the same reason.
        for (int row = event.top; row <= event.bottom - distance; ++row)
            std::memcpy(renderer.shown[row - 1], renderer.shown[row - 1 + distance],
                        sizeof renderer.shown[0]);
        // The newly exposed rows are forgotten rather than assumed blank, because the colour they
        // are filled with depends on the terminal and its current attribute.
        forgetRows(event.bottom - distance + 1, event.bottom);
    } else {
        // Reverse index, "\033M", scrolls down only when the cursor stands on the top row of the
        // region.
        appendCursorMove(out, event.top, 1);
        for (int i = 0; i < distance; ++i) out += "\033M";
        for (int row = event.bottom; row >= event.top + distance; --row)
            std::memcpy(renderer.shown[row - 1], renderer.shown[row - 1 - distance],
                        sizeof renderer.shown[0]);
        forgetRows(event.top, event.top + distance - 1);
    }
    renderer.cursorRow = renderer.cursorColumn = unknown;
}

// Sends the cells of one row, counted from 1, that differ from shown, and records each as shown.
// Columns beyond a narrower terminal are left out.
void renderRow(int row) {
    std::string& out = renderer.out;
    int lastColumn = renderer.columns < screenColumns ? renderer.columns : screenColumns;
    const Cell* model = rowCells(row);
    Cell* shown = renderer.shown[row - 1];
    for (int column = 1; column <= lastColumn; ++column) {
        const Cell& cell = model[column - 1];
        // A cell with unknownCode has no content of the model's own, so whatever the terminal
        // shows there is left alone.
        if (cell.code == unknownCode || cell == shown[column - 1]) continue;
        if (renderer.cursorRow != row || renderer.cursorColumn != column) {
            // Rewriting a short run of unchanged cells is cheaper than a move.
            int gapStart = renderer.cursorColumn;
            // With the cursor at column 10 and the next difference at column 13, rewriting columns
            // 10-12 takes three ASCII characters, while a move such as "\033[5;13H" takes seven.
            bool bridge = renderer.cursorRow == row && gapStart != unknown &&
                          gapStart < column && column - gapStart <= 4;
            // No attribute is sent inside the gap, so a cell in another attribute would be redrawn
            // in the wrong colours, and an unknown cell has no glyph to send. Either one forces a
            // real move.
            for (int k = gapStart; bridge && k < column; ++k)
                bridge = model[k - 1].code != unknownCode &&
                         model[k - 1].attribute == renderer.attribute;
            if (bridge) {
                for (int k = gapStart; k < column; ++k) {
                    appendGlyph(out, model[k - 1].code);
                    shown[k - 1] = model[k - 1];
                }
            } else {
                appendCursorMove(out, row, column);
            }
        }
        // Sent only on a change, so a run of cells in one attribute costs a single sequence. It
        // must precede the glyph, which takes the colours in force when it is written.
        if (renderer.attribute != cell.attribute) {
            appendAttribute(out, cell.attribute);
            renderer.attribute = cell.attribute;
        }
        appendGlyph(out, cell.code);
        shown[column - 1] = cell;
        renderer.cursorRow = row;
        // After the last column the terminal's wrap state is its own business.
        renderer.cursorColumn = column < screenColumns && column < renderer.columns ? column + 1
                                                                                     : unknown;
        if (renderer.cursorColumn == unknown) renderer.cursorRow = unknown;
    }
}

// The default shape is tested first because it maps to 0, the terminal's own style. Otherwise a
// shape that starts at 6 or lower down on the cell counts as an underline, and one starting higher
// as a block.
int styleForShape() {
    if (screen.shapeStart == defaultShape) return 0;
    return screen.shapeStart >= 6 ? 3 : 1;  // blinking underline : blinking block
}

// Sends out and leaves it empty, for the memory terminal by adding it to memoryOutput. A write may
// take only part of the bytes, so the loop continues from sent until all are gone or an error ends
// it.
void flushOutput() {
    std::string& out = renderer.out;
    if (out.empty()) return;
    if (host.kind == TerminalKind::Memory) {
        host.memoryOutput += out;
    } else {
        size_t sent = 0;
        while (sent < out.size()) {
            ssize_t n = write(host.outputDescriptor, out.data() + sent, out.size() - sent);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                // A descriptor in non-blocking mode can refuse bytes for a moment. The pause of
                // one millisecond keeps the loop from spinning until there is room again.
                struct timespec pause = {0, 1000000};
                nanosleep(&pause, nullptr);
            } else {
                break;  // the terminal is gone; nothing more to show
            }
        }
    }
    out.clear();
}

// What terminfo gives replaces the renderer's defaults; a missing entry leaves the default in
// place. The key sequences found go to the key decoder.
void readCapabilities() {
    TerminalCapabilities capabilities = readTerminalCapabilities(host.outputDescriptor);
    if (capabilities.colours > 0) renderer.colours = capabilities.colours;
    if (!capabilities.hideCursor.empty()) renderer.hideCursor = capabilities.hideCursor;
    if (!capabilities.showCursor.empty()) renderer.showCursor = capabilities.showCursor;
    const char* term = getenv("TERM");
    // A TERM that begins with "xterm" or "tmux", such as "xterm-256color", counts as taking cursor
    // styles even when its terminfo entry does not say so.
    bool knownToTakeStyles = term && (std::strncmp(term, "xterm", 5) == 0 ||
                                      std::strncmp(term, "tmux", 4) == 0);
    renderer.shapes = capabilities.cursorStyles || knownToTakeStyles;
    for (int i = 0; i < capabilities.keyCount; ++i)
        keyDecoder().addSequence(capabilities.keySequences[i], capabilities.keyScanCodes[i]);
}

// On failure, which includes a reported height of 0, rows and columns keep the values the caller
// gave them.
bool readTerminalSize(int& rows, int& columns) {
    struct winsize size{};
    if (ioctl(host.outputDescriptor, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return false;
    rows = size.ws_row;
    columns = size.ws_col;
    return true;
}

bool setRawMode() {
    if (tcgetattr(host.inputDescriptor, &host.savedModes) != 0) return false;
    struct termios raw = host.savedModes;
    // With ICRNL off Enter arrives as a carriage return, and with IXON off Ctrl-S and Ctrl-Q
    // arrive as keys instead of stopping the output.
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON);
    // Without output processing '\n' moves down without returning to column 1, so the bytes reach
    // the terminal exactly as the renderer wrote them.
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // Clearing ISIG makes Ctrl-C and Ctrl-Z arrive as bytes rather than signals; clearing ICANON
    // delivers keys without waiting for a whole line.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    // A blocking read returns as soon as one byte is there, with no timeout.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSANOW: keys typed before zerak started must not be thrown away.
    if (tcsetattr(host.inputDescriptor, TCSANOW, &raw) != 0) return false;
    host.rawModeSet = true;
    return true;
}

}  // namespace

bool openTerminal(TerminalKind kind) {
    host.kind = kind;
    // host.kind must be set before this call, which treats a guest's cursor differently.
    invalidateTerminal();
    if (kind == TerminalKind::Memory) return true;

    host.inputDescriptor = STDIN_FILENO;
    host.outputDescriptor = STDOUT_FILENO;
    const char* program = kind == TerminalKind::Host ? "zerak" : "zhelp";
    if (!isatty(host.inputDescriptor) || !isatty(host.outputDescriptor)) {
        std::fprintf(stderr, "%s: standard input and output must be a terminal\n", program);
        return false;
    }
    int rows = 0, columns = 0;
    // The size is checked before raw mode is set, so the message is printed with the terminal's
    // normal line handling. A guest skips the check and keeps the renderer's default rows and
    // columns.
    if (kind == TerminalKind::Host &&
        (!readTerminalSize(rows, columns) || rows < screenRows || columns < screenColumns)) {
        std::fprintf(stderr, "%s: the terminal is %dx%d; it must be at least %dx%d\n", program,
                     columns, rows, screenColumns, screenRows);
        return false;
    }
    if (kind == TerminalKind::Host) {
        renderer.rows = rows;
        renderer.columns = columns;
    }
    std::setlocale(LC_CTYPE, "");
    // nl_langinfo reports the codeset of the current locale, so setlocale must come first; a
    // program starts in the "C" locale.
    renderer.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    readCapabilities();
    if (!setRawMode()) {
        std::fprintf(stderr, "%s: cannot set the terminal's modes\n", program);
        return false;
    }
    if (kind == TerminalKind::Host) {
        // What the terminal showed goes to its scrollback rather than being erased.
        std::string& out = renderer.out;
        // The scroll region is reset first, so that the newlines from the bottom row scroll the
        // whole terminal. One newline per row pushes all visible lines out before the clear.
        out += "\033[0m\033[r";
        appendCursorMove(out, rows, 1);
        for (int i = 0; i < rows; ++i) out += '\n';
        out += "\033[H\033[2J";
        flushOutput();
    }
    return true;
}

int terminalInputDescriptor() { return host.kind == TerminalKind::Memory ? -1 : host.inputDescriptor; }

void invalidateTerminal() {
    forgetRows(1, screenRows);
    renderer.cursorRow = renderer.cursorColumn = unknown;
    renderer.attribute = unknown;
    renderer.regionTop = renderer.regionBottom = unknown;
    renderer.cursorVisible = unknown;
    renderer.cursorStyle = unknown;
    if (host.kind == TerminalKind::Guest) {
        // The guest's terminal shows what its owner drew; the cursor is ours
        // to move but its look stays as we found it until we change it.
        renderer.cursorVisible = screen.cursorVisible ? 1 : 0;
        renderer.cursorStyle = styleForShape();
    }
    // Forgetting the cells is not enough, since renderToTerminal skips rows that are not marked as
    // changed.
    markAllChanged();
}

// The order matters: scrolls are replayed first so that shown lines up with the model, then the
// changed rows are compared, and the cursor is placed last because both earlier steps move it.
void renderToTerminal() {
    // An overflowed log no longer tells all the scrolls, so the contents of shown cannot be moved
    // to match and are dropped.
    if (screen.scrollLogOverflowed) {
        forgetRows(1, screenRows);
    } else {
        for (int i = 0; i < screen.scrollLogLength; ++i) replayScroll(screen.scrollLog[i]);
    }
    screen.scrollLogLength = 0;
    screen.scrollLogOverflowed = false;
    // Rows below the end of a shorter terminal are not drawn and keep their changed mark.
    for (int row = 1; row <= screenRows && row <= renderer.rows; ++row) {
        if (!screen.rowChanged[row - 1]) continue;
        renderRow(row);
        screen.rowChanged[row - 1] = false;
    }
    std::string& out = renderer.out;
    // While a wrap is pending the cursor is put at row 24, column 1, and restoreTerminal uses the
    // same place.
    int row = screen.wrapPending ? 24 : screen.row;
    int column = screen.wrapPending ? 1 : screen.column;
    if (row <= renderer.rows && column <= renderer.columns &&
        (renderer.cursorRow != row || renderer.cursorColumn != column)) {
        appendCursorMove(out, row, column);
        renderer.cursorRow = row;
        renderer.cursorColumn = column;
    }
    int style = styleForShape();
    if (renderer.shapes && renderer.cursorStyle != style) {
        out += "\033[";
        appendNumber(out, style);
        out += " q";
        renderer.cursorStyle = style;
    }
    int visible = screen.cursorVisible ? 1 : 0;
    if (renderer.cursorVisible != visible) {
        out += visible ? renderer.showCursor : renderer.hideCursor;
        renderer.cursorVisible = visible;
    }
    flushOutput();
}

void handleTerminalResize() {
    if (host.kind != TerminalKind::Host) return;
    int rows = 0, columns = 0;
    if (!readTerminalSize(rows, columns)) return;
    if (rows == renderer.rows && columns == renderer.columns) return;
    // The new size must be stored before the render, which clips to it. The clear waits in out, so
    // it leaves in the same write as the repaint.
    renderer.rows = rows;
    renderer.columns = columns;
    renderer.out += "\033[0m\033[r\033[H\033[2J";
    invalidateTerminal();
    renderToTerminal();
}

void ringTerminalBell() {
    if (host.kind == TerminalKind::Memory) return;
    renderer.out += '\a';
    flushOutput();
}

// The renderer does not track these bytes. Any that draw, move the cursor or change colours would
// leave its record wrong unless invalidateTerminal follows.
void writeToTerminal(const std::string& bytes) {
    renderer.out += bytes;
    flushOutput();
}

std::string takeMemoryTerminalOutput() {
    std::string taken;
    // The swap leaves memoryOutput empty, so the next call returns just the bytes added after this
    // one.
    taken.swap(host.memoryOutput);
    return taken;
}

void restoreTerminal() {
    if (host.kind == TerminalKind::Memory || host.restored) return;
    // Set before any output, so that a signal arriving partway through finds the work taken and
    // returns at once.
    host.restored = 1;
    // Only async-signal-safe calls from here on: this also runs in handlers.
    char buffer[96];
    int length = 0;
    auto add = [&](const char* text) {
        while (*text && length < static_cast<int>(sizeof buffer) - 1) buffer[length++] = *text++;
    };
    auto addNumber = [&](int number) {
        char digits[12];
        int count = 0;
        // The do loop runs at least once, so 0 still gives a digit.
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0 && count < 11);
        while (count > 0 && length < static_cast<int>(sizeof buffer) - 1) buffer[length++] = digits[--count];
    };
    add("\033[0m");
    add("\033[r");  // resetting the scroll region homes the cursor, so move it after
    int row = screen.wrapPending ? 24 : screen.row;
    int column = screen.wrapPending ? 1 : screen.column;
    // After the terminal has shrunk, the console's row may lie below its last line.
    if (row > renderer.rows) row = renderer.rows;
    add("\033[");
    addNumber(row);
    add(";");
    addNumber(column);
    add("H");
    if (renderer.shapes) add("\033[0 q");
    ssize_t ignored = write(host.outputDescriptor, buffer, static_cast<size_t>(length));
    // Written from its own storage, as a sequence taken from terminfo has no fixed length to fit
    // in buffer.
    ignored = write(host.outputDescriptor, renderer.showCursor.data(), renderer.showCursor.size());
    (void)ignored;
    // Without raw mode set there is nothing to undo, and savedModes may never have been filled.
    if (host.rawModeSet) tcsetattr(host.inputDescriptor, TCSANOW, &host.savedModes);
}
