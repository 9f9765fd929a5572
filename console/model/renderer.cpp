// The renderer. It keeps a copy of what the terminal shows and makes only the
// cells that differ from the model, scrolls as real scroll-region scrolls,
// and the cursor last, all into one string for one write.
#include "console/model/renderer.h"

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
        for (Cell& cell : renderer.shown[row - 1]) cell = {unknownShown, 0};
}

void replayScroll(const ScrollEvent& event) {
    int height = event.bottom - event.top + 1;
    int distance = event.count > 0 ? event.count : -event.count;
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
        appendCursorMove(out, event.bottom, 1);
        for (int i = 0; i < distance; ++i) out += '\n';
        for (int row = event.top; row <= event.bottom - distance; ++row)
            std::memcpy(renderer.shown[row - 1], renderer.shown[row - 1 + distance],
                        sizeof renderer.shown[0]);
        forgetRows(event.bottom - distance + 1, event.bottom);
    } else {
        appendCursorMove(out, event.top, 1);
        for (int i = 0; i < distance; ++i) out += "\033M";
        for (int row = event.bottom; row >= event.top + distance; --row)
            std::memcpy(renderer.shown[row - 1], renderer.shown[row - 1 - distance],
                        sizeof renderer.shown[0]);
        forgetRows(event.top, event.top + distance - 1);
    }
    renderer.cursorRow = renderer.cursorColumn = unknown;
}

void renderRow(int row) {
    std::string& out = renderer.out;
    int lastColumn = renderer.columns < screenColumns ? renderer.columns : screenColumns;
    const Cell* model = rowCells(row);
    Cell* shown = renderer.shown[row - 1];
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
}

int styleForShape() {
    if (screen.shapeStart == defaultShape) return 0;
    return screen.shapeStart >= 6 ? 3 : 1;  // blinking underline : blinking block
}

}  // namespace

void forgetShownScreen() {
    forgetRows(1, screenRows);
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

void renderFrame() {
    if (screen.scrollLogOverflowed) {
        forgetRows(1, screenRows);
    } else {
        for (int i = 0; i < screen.scrollLogLength; ++i) replayScroll(screen.scrollLog[i]);
    }
    screen.scrollLogLength = 0;
    screen.scrollLogOverflowed = false;
    for (int row = 1; row <= screenRows && row <= renderer.rows; ++row) {
        if (!screen.rowChanged[row - 1]) continue;
        renderRow(row);
        screen.rowChanged[row - 1] = false;
    }
    std::string& out = renderer.out;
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
