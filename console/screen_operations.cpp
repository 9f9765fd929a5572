// The console's screen operations over the cell model. They change the model
// only; the terminal is brought in line whenever the program looks at the
// keyboard, starts a command or ends, so that a redraw made of several
// operations reaches it as one difference.
#include "console/console.h"

#include "console/emulation/glyphs.h"
#include "console/errors.h"
#include "console/internal.h"
#include "console/keys/cp437.h"
#include "console/model/screen.h"

namespace {

void checkRange(bool inRange, const char* operation) {
    if (!inRange) failWithError(errorBadArgument, operation);
}

// Where the last command left its cursor, until the console writes or moves.
struct CommandEnd {
    bool known = false;
    int row = 0, column = 0;
    int sizeChanges = 0;
};
CommandEnd commandEnd;

}  // namespace

void noteCommandEnd(int row, int column) { commandEnd = {true, row, column, screenSizeChanges()}; }

int readColoursAttribute() {
    bool known = commandEnd.known && commandEnd.sizeChanges == screenSizeChanges() &&
                 commandEnd.row <= screenRows && commandEnd.column <= screenColumns;
    if (known) return cellAt(commandEnd.row, commandEnd.column).attribute;
    return cellAt(cursorRow(), cursorColumn()).attribute;
}

void hideKeyLine() {
    // The function-key line is never shown, so the last row always belongs to the program.
}

void clearScreen() {
    commandEnd.known = false;
    modelClearScreen();
}

void setColours(int foreground, int background) {
    checkRange(foreground >= 0 && foreground <= 31 && background >= 0 && background <= 15,
               "setColours");
    screen.attribute = static_cast<std::uint8_t>((foreground >= 16 ? 128 : 0) +
                                                 16 * (background % 8) + foreground % 16);
}

void moveCursor(int row, int column) {
    checkRange(row >= 1 && row <= screenRows && column >= 1 && column <= screenColumns,
               "moveCursor");
    commandEnd.known = false;
    screen.row = row;
    screen.column = column;
    screen.wrapPending = false;
}

void setCursorVisible(bool visible) {
    screen.cursorVisible = visible;
}

void setCursorShape(int startLine, int stopLine) {
    screen.shapeStart = startLine & 31;
    screen.shapeStop = stopLine & 31;
}

int cursorRow() { return screen.wrapPending ? screenRows - 1 : screen.row; }

int cursorColumn() { return screen.wrapPending ? 1 : screen.column; }

int readScreenAttribute(int row, int column) {
    checkRange(row >= 1 && row <= screenRows && column >= 1 && column <= screenColumns,
               "readScreenAttribute");
    return cellAt(row, column).attribute;
}

void writeText(const Text& text) {
    commandEnd.known = false;
    // A character beyond CP437 takes one cell, as in a command's output: its
    // one-cell stand-in, or "?".
    for (TextCode code : text) {
        if (code < 256) continue;
        Text cells = text;
        for (TextCode& cell : cells) {
            if (cell < 256) continue;
            char32_t character = unicodeOf(cell);
            cell = static_cast<TextCode>(cellCodeFor(&character, 1));
        }
        modelWriteText(cells);
        return;
    }
    modelWriteText(text);
}

void writeNumber(long number) {
    Text digits;
    unsigned long magnitude = number < 0 ? 0UL - static_cast<unsigned long>(number)
                                         : static_cast<unsigned long>(number);
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude > 0);
    writeText((number < 0 ? "-" : " ") + digits + " ");
}

void newLine() {
    commandEnd.known = false;
    modelNewLine();
}
