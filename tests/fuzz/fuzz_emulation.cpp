// Fuzz target for the emulation of command output: any bytes, in any chunks,
// from any cursor position and colours. The cells must stay valid, the cursor
// on the screen, and the console usable for zerak's own writes afterwards.
// Plain text taken without the emulator must leave exactly the cells and the
// cursor that the emulator alone gives.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/system/memory/memory_console.h"
#include "console/model/screen.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_emulation: %s (cursor %d,%d, model %d,%d)\n", what, cursorRow(),
                 cursorColumn(), screen.row, screen.column);
    std::abort();
}

void checkCursor() {
    if (cursorRow() < 1 || cursorRow() > screenRows || cursorColumn() < 1 || cursorColumn() > screenColumns)
        fail("the cursor left the screen");
    // The model itself, not only what the public reads show through their masks.
    if (screen.row < 1 || screen.row > screenRows || screen.column < 1 || screen.column > screenColumns)
        fail("the model's cursor left the screen");
}

void checkConsole() {
    checkCursor();
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            int code = readScreenCharacter(row, column);
            int attribute = readScreenAttribute(row, column);
            if (code < 0 || code > 255 || attribute < 0 || attribute > 255) fail("a cell out of range");
            if (cellAt(row, column).code > 255) fail("a cell with no known character");
        }
    }
    if (screen.scrollLogLength < 0 || screen.scrollLogLength > scrollLogSize) fail("the scroll log overran");
    // The renderer turns the cells into terminal bytes; it must cope with whatever is there.
    takeTestOutput();
}

struct Picture {
    std::string cells;
    int row, column;
    bool operator==(const Picture&) const = default;
};

Picture picture() {
    Picture taken{std::string(), cursorRow(), cursorColumn()};
    for (int row = 1; row <= screenRows; ++row)
        for (int column = 1; column <= screenColumns; ++column) {
            taken.cells += static_cast<char>(readScreenCharacter(row, column));
            taken.cells += static_cast<char>(readScreenAttribute(row, column));
        }
    return taken;
}

// The console as a command finds it, from the header.
void setUpConsole(const std::uint8_t* header) {
    openMemoryConsole();
    setColours(header[2] % 32, header[3] % 16);
    moveCursor(1 + header[0] % screenRows, 1 + header[1] % screenColumns);
    // A pending wrap (the last column just written) is where a command often starts.
    if (header[4] & 1) writeText(spaces(screenColumns - (header[1] % screenColumns)));
    takeTestOutput();
}

}  // namespace

// The input: a header of six bytes (cursor row, column, foreground,
// background, whether a wrap is pending, the size of the reads) and then the
// command's output, fed in reads of that size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t headerSize = 6;
    std::uint8_t header[headerSize] = {};
    std::copy(data, data + std::min(size, headerSize), header);
    std::size_t at = std::min(size, headerSize);
    const std::size_t outputStart = at;
    std::size_t readSize = 1 + header[5];

    // First all of it through the emulator, for comparison.
    setUpConsole(header);
    beginTestEmulation(false);
    for (std::size_t from = outputStart; from < size; from += readSize)
        feedTestEmulation(std::string(reinterpret_cast<const char*>(data) + from, std::min(readSize, size - from)));
    endTestEmulation();
    const Picture emulated = picture();

    setUpConsole(header);
    beginTestEmulation();
    // The cursor after every read; the cells and a render now and then, as
    // the console renders a running command's output once per frame.
    for (int reads = 1; at < size; ++reads) {
        std::size_t count = std::min(readSize, size - at);
        feedTestEmulation(std::string(reinterpret_cast<const char*>(data) + at, count));
        at += count;
        checkCursor();
        if (reads % 16 == 0) checkConsole();
    }
    endTestEmulation();
    checkConsole();
    if (!(picture() == emulated)) fail("plain text came out otherwise than through the emulator");

    // zerak goes on writing where the command left the cursor.
    writeText("C:\\>");
    newLine();
    writeText(spaces(100));
    checkConsole();
    return 0;
}
