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

namespace {

std::string cursorTo(int row, int column) {
    std::string move;
    appendCursorMove(move, row, column);
    return move;
}

}  // namespace

// The emulator takes over where the plain text left the cursor. It is given
// the text's last character again, so that the character CSI b repeats is
// the same. When the text ended on that character, it goes into its own
// cell, which also leaves the cursor and a pending wrap as they were. After
// a line end it goes into the top left cell, whose content is put back: the
// emulator keeps no cells of its own, and the cursor is then moved on.
void handOverToEmulator() {
    PlainText& plain = plainText;
    plain.active = false;
    emulation.lastPrinted = plain.lastWasCharacter;
    if (!plain.anyCharacter) {
        std::string move = cursorTo(screen.row, screen.column);
        writeToEmulatorGuarded(move.data(), move.size());
        return;
    }
    if (plain.lastWasCharacter) {
        std::string again = cursorTo(plain.lastRow, plain.lastColumn) + plain.lastCharacter;
        writeToEmulatorGuarded(again.data(), again.size());
        return;
    }
    int row = screen.row, column = screen.column;
    Cell corner = cellAt(1, 1);
    std::string again = cursorTo(1, 1) + plain.lastCharacter;
    writeToEmulatorGuarded(again.data(), again.size());
    putCell(1, 1, corner.code, corner.attribute);
    std::string move = cursorTo(row, column);
    writeToEmulatorGuarded(move.data(), move.size());
}
