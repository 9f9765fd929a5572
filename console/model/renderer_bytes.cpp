// The renderer's bytes for the terminal: a number, a cursor move, a PC
// attribute as SGR (in colour, or as reverse video and bold without colours),
// the cursor's shape in the terminal's form, and a CP437 glyph as UTF-8 or, on
// a terminal without UTF-8, as an ASCII stand-in.
#include "console/model/renderer_internal.h"

#include "console/keys/cp437.h"
#include "console/model/pc_colours.h"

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

void appendMoveFromCursor(std::string& out, int row, int column) {
    if (renderer.cursorRow != row || row != renderer.rows || renderer.guest) {
        appendCursorMove(out, row, column);
        return;
    }
    int from = renderer.cursorColumn;
    if (from == unknown || from > column) {
        out += '\r';
        from = 1;
    }
    if (column > from) {
        out += "\033[";
        appendNumber(out, column - from);
        out += 'C';
    }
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

}  // namespace

void appendGlyph(std::string& out, int code) {
    if (code >= 32 && code < 127) {
        out += static_cast<char>(code);
    } else if (renderer.utf8) {
        appendUtf8(out, cp437ToUnicode[code]);
    } else {
        out += asciiGlyph(code);
    }
}
