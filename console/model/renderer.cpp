// The renderer. It keeps a copy of what the terminal shows and makes only the
// cells that differ from the model, scrolls as real scroll-region scrolls
// (the rows that left the top passed through the terminal's bottom row on
// the way, so that they reach its scrollback), and the cursor last, all into
// one string for one write.
#include "console/model/renderer.h"

#include <cstdio>
#include <cstring>

#include "console/keys/cp437.h"
#include "console/model/pc_colours.h"

Renderer renderer;

namespace {

constexpr std::uint16_t unknownShown = 0xFFFF;
constexpr int unknown = unknownState;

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

}  // namespace

void appendCursorMove(std::string& out, int row, int column) {
    out += "\033[";
    appendNumber(out, row);
    out += ';';
    appendNumber(out, column);
    out += 'H';
}

namespace {

int brightness(int colour) {
    const int* rgb = pcRgb[colour];
    return 299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2];
}

// Without colours, as on the PC's monochrome screen: a background brighter
// than its text (the status line, the prompt bar) is reverse video, a bright
// colour is bold.
void appendMonochromeAttribute(std::string& out, int attribute) {
    int foreground = attribute & 15;
    int background = (attribute >> 4) & 7;
    out += "\033[0";
    if (attribute & 128) out += ";5";
    if (foreground >= 8) out += ";1";
    if (brightness(background) > brightness(foreground)) out += ";7";
    out += 'm';
}

}  // namespace

// The PC attribute as SGR; ansiToPc is its own inverse, so it maps PC to ANSI.
void appendAttribute(std::string& out, int attribute) {
    // A command's reverse screen (DECSCNM) swaps every cell's colours.
    if (screen.reverseVideo)
        attribute = (attribute & 128) | ((attribute & 7) << 4) | ((attribute >> 4) & 7);
    if (renderer.colours < 8) {
        appendMonochromeAttribute(out, attribute);
        return;
    }
    int foreground = attribute & 15;
    int background = (attribute >> 4) & 7;
    out += "\033[0;";
    if (attribute & 128) out += "5;";
    if (foreground >= 8 && renderer.colours < 16) {
        out += "1;3";
        appendNumber(out, ansiToPc[foreground - 8]);
    } else if (foreground >= 8) {
        out += '9';
        appendNumber(out, ansiToPc[foreground - 8]);
    } else {
        out += '3';
        appendNumber(out, ansiToPc[foreground]);
    }
    out += ";4";
    appendNumber(out, ansiToPc[background]);
    out += 'm';
}

void appendCursorStyle(std::string& out, int style) {
    switch (renderer.shapeForm) {
    case CursorShapeForm::None:
        break;
    case CursorShapeForm::Styles:
        out += "\033[";
        appendNumber(out, style);
        out += " q";
        break;
    case CursorShapeForm::LinuxConsole:
        // 0 the console's own size, 2 an underline, 6 a full block.
        out += style == 0 ? "\033[?0c" : style == 3 ? "\033[?2c" : "\033[?6c";
        break;
    }
}

namespace {

// An ASCII stand-in for each glyph, for terminals without UTF-8.
char asciiGlyph(int code) {
    if (code >= 32 && code < 127) return static_cast<char>(code);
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

bool terminalIsFull() {
    return renderer.rows >= screenRows && renderer.columns >= screenColumns;
}

void forgetRows(int top, int bottom) {
    for (int row = top; row <= bottom; ++row)
        for (int column = 0; column < screenColumns; ++column) renderer.shown[row - 1][column] = {unknownShown, 0};
}

void renderCells(int row, const Cell* model);

void setRegion(const ScrollEvent& event) {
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
}

// A row scrolled off the top, its kept cells and its fill after them.
struct KeptRow {
    const Cell* cells;
    int length;
    Cell fill;
};

KeptRow keptRow(int index) {
    const ScrolledOffRows& kept = screen.scrolledOff;
    int start = index == 0 ? 0 : kept.ends[index - 1];
    return {kept.cells.data() + start, kept.ends[index] - start, kept.fills[index]};
}

void expandKeptRow(const KeptRow& row, Cell* cells) {
    for (int column = 0; column < screenColumns; ++column)
        cells[column] = column < row.length ? row.cells[column] : row.fill;
}

// A scroll up from the top row by count rows, whose rows that left are kept
// from firstKept on: each leaves the terminal's top row showing what it held,
// the ones that came in and left within the frame written on the bottom row
// in between, so that the terminal's scrollback holds them all in order.
void replayScrollWithScrollback(const ScrollEvent& event, int firstKept) {
    std::string& out = renderer.out;
    int height = event.bottom - event.top + 1;
    int distance = event.count;
    static Cell expanded[maximumScreenColumns];
    for (int row = 1; row <= height && row <= distance; ++row) {
        expandKeptRow(keptRow(firstKept + row - 1), expanded);
        renderCells(row, expanded);
    }
    setRegion(event);
    appendCursorMove(out, event.bottom, 1);
    bool atLineStart = true;
    for (int step = 1; step <= distance; ++step) {
        int entering = step + height;  // the kept row that comes in now, if it leaves again
        if (entering > distance) {
            out += atLineStart ? "\n" : "\r\n";
            atLineStart = true;
            continue;
        }
        KeptRow row = keptRow(firstKept + entering - 1);
        // The terminal blanks the row that comes in in the current colours.
        if (renderer.attribute != row.fill.attribute) {
            appendAttribute(out, row.fill.attribute);
            renderer.attribute = row.fill.attribute;
        }
        out += atLineStart ? "\n" : "\r\n";
        atLineStart = row.length == 0;
        for (int column = 0; column < row.length; ++column) {
            const Cell& cell = row.cells[column];
            if (renderer.attribute != cell.attribute) {
                appendAttribute(out, cell.attribute);
                renderer.attribute = cell.attribute;
            }
            appendGlyph(out, cell.code == unknownCode ? ' ' : cell.code);
        }
    }
    if (distance < height) {
        for (int row = event.top; row <= event.bottom - distance; ++row)
            std::memcpy(renderer.shown[row - 1], renderer.shown[row - 1 + distance],
                        sizeof(Cell) * screenColumns);
        forgetRows(event.bottom - distance + 1, event.bottom);
    } else {
        forgetRows(event.top, event.bottom);
    }
    renderer.cursorRow = renderer.cursorColumn = unknown;
}

// Replays one scroll; returns how many kept rows it used.
int replayScroll(const ScrollEvent& event, int firstKept) {
    int height = event.bottom - event.top + 1;
    int distance = event.count > 0 ? event.count : -event.count;
    bool kept = event.top == 1 && event.count > 0;
    // Terminals ignore a scroll region of one line: its row is written again.
    if (height < 2) {
        forgetRows(event.top, event.bottom);
        return kept ? distance : 0;
    }
    bool keptAll = kept && !screen.scrolledOff.overflowed && !renderer.guest &&
                   static_cast<int>(screen.scrolledOff.ends.size()) >= firstKept + distance;
    if (terminalIsFull() && keptAll) {
        replayScrollWithScrollback(event, firstKept);
        return distance;
    }
    if (!terminalIsFull() || distance >= height) {
        forgetRows(event.top, event.bottom);
        return kept ? distance : 0;
    }
    std::string& out = renderer.out;
    setRegion(event);
    if (event.count > 0) {
        appendCursorMove(out, event.bottom, 1);
        for (int i = 0; i < distance; ++i) out += '\n';
        for (int row = event.top; row <= event.bottom - distance; ++row)
            std::memcpy(renderer.shown[row - 1], renderer.shown[row - 1 + distance],
                        sizeof(Cell) * screenColumns);
        forgetRows(event.bottom - distance + 1, event.bottom);
    } else {
        appendCursorMove(out, event.top, 1);
        for (int i = 0; i < distance; ++i) out += "\033M";
        for (int row = event.bottom; row >= event.top + distance; --row)
            std::memcpy(renderer.shown[row - 1], renderer.shown[row - 1 - distance],
                        sizeof(Cell) * screenColumns);
        forgetRows(event.top, event.top + distance - 1);
    }
    renderer.cursorRow = renderer.cursorColumn = unknown;
    return kept ? distance : 0;
}

// The blank an erase leaves: a space in the colours set, with the terminal's
// own foreground, which a space does not show. Only the console's own light
// grey on black is erased rather than written, so that what is erased is
// what would have been written on any terminal whose text is light grey.
const Cell erasedBlank = {32, 0x07};

// Where a row's trailing run of erasable blanks starts, when erasing it to
// the end of the line is worth it (0: write every cell). The terminal must
// end where the console does, or the erase would reach past it.
int eraseFrom(const Cell* model, const Cell* shown) {
    if (!renderer.erasesInColour || renderer.guest || renderer.columns != screenColumns) return 0;
    int start = screenColumns + 1;
    while (start > 1 && model[start - 2] == erasedBlank) --start;
    int changed = 0;
    for (int column = start; column <= screenColumns; ++column)
        if (!(shown[column - 1] == erasedBlank)) ++changed;
    // A cursor move, colours and the erase cost about as much as a few blanks.
    return changed > 8 ? start : 0;
}

void renderCells(int row, const Cell* model) {
    std::string& out = renderer.out;
    int lastColumn = renderer.columns < screenColumns ? renderer.columns : screenColumns;
    Cell* shown = renderer.shown[row - 1];
    // A row marked by a scroll is mostly what the terminal's scroll moved there.
    if (std::memcmp(model, shown, sizeof(Cell) * static_cast<std::size_t>(lastColumn)) == 0) return;
    int erase = eraseFrom(model, shown);
    if (erase > 0) lastColumn = erase - 1;
    for (int column = 1; column <= lastColumn; ++column) {
        const Cell& cell = model[column - 1];
        if (cell.code == unknownCode || cell == shown[column - 1]) continue;
        if (renderer.cursorRow != row || renderer.cursorColumn != column) {
            // Rewriting a short run of unchanged cells is cheaper than a move.
            int gapStart = renderer.cursorColumn;
            bool bridge = renderer.cursorRow == row && gapStart != unknown &&
                          gapStart < column && column - gapStart <= 4;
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
    if (erase == 0) return;
    if (renderer.cursorRow != row || renderer.cursorColumn != erase) appendCursorMove(out, row, erase);
    if (renderer.attribute != erasedBlank.attribute) {
        appendAttribute(out, erasedBlank.attribute);
        renderer.attribute = erasedBlank.attribute;
    }
    out += "\033[K";
    for (int column = erase; column <= screenColumns; ++column) shown[column - 1] = erasedBlank;
    renderer.cursorRow = row;
    renderer.cursorColumn = erase;
}

int styleForShape() {
    if (screen.shapeStart == defaultShape) return 0;
    return screen.shapeStart >= 6 ? 3 : 1;  // blinking underline : blinking block
}

}  // namespace

std::string tooSmallNotice(const char* program, int rows, int columns) {
    char notice[128];
    std::snprintf(notice, sizeof notice, "%s: the terminal is %dx%d; it must be at least %dx%d", program,
                  columns, rows, screenColumns, screenRows);
    return notice;
}

std::string tooSmallNoticeFor(int rows, int columns) {
    char forms[4][96];
    std::snprintf(forms[0], sizeof forms[0], "zerak needs at least %dx%d; the terminal is %dx%d", screenColumns,
                  screenRows, columns, rows);
    std::snprintf(forms[1], sizeof forms[1], "zerak needs %dx%d; it is %dx%d", screenColumns, screenRows, columns,
                  rows);
    std::snprintf(forms[2], sizeof forms[2], "zerak needs %dx%d", screenColumns, screenRows);
    std::snprintf(forms[3], sizeof forms[3], "%dx%d", screenColumns, screenRows);
    // The longest that keeps off the last column, where a terminal would wrap.
    std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 1;
    for (const char* form : forms)
        if (std::strlen(form) <= room) return form;
    return std::string(forms[3]).substr(0, room);
}

void sendScrolledOffRowsToScrollback() {
    const ScrolledOffRows& kept = screen.scrolledOff;
    if (renderer.guest || kept.ends.empty() || kept.overflowed) return;
    std::string& out = renderer.out;
    // Each goes onto the terminal's top row and out of it by a scroll of
    // the whole terminal, at the size the terminal has now; what it shows
    // meanwhile is painted over after.
    out += "\033[r";
    for (std::size_t index = 0; index < kept.ends.size(); ++index) {
        KeptRow row = keptRow(static_cast<int>(index));
        appendCursorMove(out, 1, 1);
        int length = row.length < renderer.columns ? row.length : renderer.columns;
        for (int column = 0; column < length; ++column) {
            const Cell& cell = row.cells[column];
            if (renderer.attribute != cell.attribute) {
                appendAttribute(out, cell.attribute);
                renderer.attribute = cell.attribute;
            }
            appendGlyph(out, cell.code == unknownCode ? ' ' : cell.code);
        }
        if (renderer.attribute != row.fill.attribute) {
            appendAttribute(out, row.fill.attribute);
            renderer.attribute = row.fill.attribute;
        }
        if (length < renderer.columns) out += "\033[K";
        appendCursorMove(out, renderer.rows, 1);
        out += '\n';
    }
    renderer.regionTop = renderer.regionBottom = unknown;
    renderer.cursorRow = renderer.cursorColumn = unknown;
    forgetScrolledOffRows();
}

void eraseOutsideConsole() {
    std::string& out = renderer.out;
    bool wider = renderer.columns > screenColumns;
    for (int row = 1; row <= renderer.rows && row <= maximumTerminalRowsErased; ++row) {
        if (row > screenRows) {
            appendCursorMove(out, row, 1);
            out += "\033[2K";
        } else if (wider) {
            appendCursorMove(out, row, screenColumns + 1);
            out += "\033[K";
        }
    }
    renderer.cursorRow = renderer.cursorColumn = unknown;
}

void forgetShownScreen() {
    forgetRows(1, screenRows);
    renderer.noticeShown = false;
    renderer.cursorRow = renderer.cursorColumn = unknown;
    renderer.attribute = unknown;
    renderer.regionTop = renderer.regionBottom = unknown;
    renderer.cursorVisible = unknown;
    renderer.cursorStyle = unknown;
    if (renderer.guest) {
        // The guest's terminal shows what its owner drew; the cursor is ours
        // to move but its look stays as we found it until we change it.
        renderer.cursorVisible = screen.cursorVisible ? 1 : 0;
        renderer.cursorStyle = styleForShape();
    }
    markAllChanged();
}

namespace {

// A cut-off console would be unusable: while the terminal is smaller than the
// console one line says why, sent once; the changes wait for a terminal big
// enough to show them.
void renderTooSmallNotice() {
    if (renderer.noticeShown || renderer.guest) return;
    // Each row erased by itself: a terminal may keep a whole-screen erase's
    // rows in its scrollback (tmux does), and these are not the console's.
    std::string& out = renderer.out;
    out += "\033[0m\033[r";
    for (int row = renderer.rows; row >= 1; --row) {
        appendCursorMove(out, row, 1);
        out += "\033[2K";
    }
    out += tooSmallNoticeFor(renderer.rows, renderer.columns);
    forgetShownScreen();
    renderer.noticeShown = true;
}

}  // namespace

void renderFrame() {
    std::string& out = renderer.out;
    bool full = terminalIsFull();
    if (renderer.reverseVideo != screen.reverseVideo) {
        // Every cell's colours change on the terminal, none in the model.
        forgetRows(1, screenRows);
        markAllChanged();
        renderer.attribute = unknown;
        renderer.reverseVideo = screen.reverseVideo;
    }
    if (!full) {
        renderTooSmallNotice();
    } else if (screen.scrollLogOverflowed) {
        forgetRows(1, screenRows);
    } else {
        int kept = 0;
        for (int i = 0; i < screen.scrollLogLength; ++i) kept += replayScroll(screen.scrollLog[i], kept);
    }
    screen.scrollLogLength = 0;
    screen.scrollLogOverflowed = false;
    forgetScrolledOffRows();
    if (!full) return;
    for (int row = 1; row <= screenRows && row <= renderer.rows; ++row) {
        if (!screen.rowChanged[row - 1]) continue;
        renderCells(row, rowCells(row));
        screen.rowChanged[row - 1] = false;
    }
    int row = cursorRow();
    int column = cursorColumn();
    if (row <= renderer.rows && column <= renderer.columns &&
        (renderer.cursorRow != row || renderer.cursorColumn != column)) {
        appendCursorMove(out, row, column);
        renderer.cursorRow = row;
        renderer.cursorColumn = column;
    }
    int style = styleForShape();
    int visible = screen.cursorVisible ? 1 : 0;
    // The Linux console's size sequence shows a hidden cursor, and its cnorm
    // and civis set the size too: there the size follows them, and only
    // while the cursor is shown.
    bool sizeIsVisibility = renderer.shapeForm == CursorShapeForm::LinuxConsole;
    if (renderer.shapeForm != CursorShapeForm::None && renderer.cursorStyle != style &&
        (visible || !sizeIsVisibility)) {
        appendCursorStyle(out, style);
        renderer.cursorStyle = style;
    }
    if (renderer.cursorVisible != visible) {
        out += visible ? renderer.showCursor : renderer.hideCursor;
        renderer.cursorVisible = visible;
        if (sizeIsVisibility && visible) appendCursorStyle(out, style);
        if (sizeIsVisibility) renderer.cursorStyle = visible ? style : unknown;
    }
    // After the cells, so that the bell sounds over what caused it.
    if (renderer.bellDue) {
        out += '\a';
        renderer.bellDue = false;
    }
}
