// The plain-text fast path: printable ASCII, carriage returns and line feeds
// put into the cells without the emulator while the command has written
// nothing else, and the hand-over to the emulator at the first other byte.
#include <string>

#include "console/emulation/state.h"
#include "console/model/renderer.h"

PlainText plainText;

namespace {

int plainLineFeed(int row) {
    if (row < screenRows) return row + 1;
    scrollRows(1, screenRows, 1, emulation.penAttribute);
    return row;
}

}  // namespace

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
            plain.characters = PlainText::Characters::Some;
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

namespace {

std::string cursorTo(int row, int column) {
    std::string move;
    appendCursorMove(move, row, column);
    return move;
}

}  // namespace

// The emulator takes over where the plain text left the cursor. It is given
// the text's last character again, in the cell the text put it in, so that
// the character CSI b repeats is the same, and a combining mark that comes
// when the cursor is back beside that cell (after a line feed and a reverse
// index, say) joins it as it would had the emulator put it there. When the
// text ended on that character, the cell still holds it, and writing it again
// also leaves the cursor and a pending wrap as they were. After a line end
// the cell may hold another row's text, scrolled into it: its content is put
// back (the emulator keeps no cells of its own), and the cursor moved on.
void handOverToEmulator() {
    PlainText& plain = plainText;
    plain.active = false;
    emulation.lastPrinted = plain.lastWasCharacter;
    if (plain.characters == PlainText::Characters::None) {
        std::string move = cursorTo(screen.row, screen.column);
        writeToEmulatorGuarded(move.data(), move.size());
        return;
    }
    if (plain.lastWasCharacter) {
        std::string again = cursorTo(plain.lastRow, plain.lastColumn) + plain.lastCharacter;
        writeToEmulatorGuarded(again.data(), again.size());
    } else {
        // A resize may have taken the cell away: then the top left one stands in.
        bool kept = plain.lastRow >= 1 && plain.lastRow <= screenRows && plain.lastColumn <= screenColumns;
        int lastRow = kept ? plain.lastRow : 1, lastColumn = kept ? plain.lastColumn : 1;
        int row = screen.row, column = screen.column;
        Cell underneath = cellAt(lastRow, lastColumn);
        std::string again = cursorTo(lastRow, lastColumn) + plain.lastCharacter;
        writeToEmulatorGuarded(again.data(), again.size());
        cellAt(lastRow, lastColumn) = underneath;
        std::string move = cursorTo(row, column);
        writeToEmulatorGuarded(move.data(), move.size());
    }
    // After a resize the emulator joins no mark to a character before it.
    if (plain.characters == PlainText::Characters::SomeBeforeResize) emulation.lastGlyphTerminal = nullptr;
}
