// Fuzz target for the renderer: whatever a command writes, the bytes sent to
// the terminal must leave it showing exactly the console's cells. Any output
// goes into the emulation in reads of any size; after every frame a second
// emulator standing in for the host terminal takes the frame, and its cells
// (glyph, colours, blink) and cursor are compared with the model's.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/model/renderer.h"
#include "console/model/screen.h"
#include "console/system/memory/memory_console.h"
#include "tests/support/host_terminal.h"

namespace {

void compareFrame(const char* when) {
    feedHostTerminal(takeTestOutput());
    std::string difference = hostDifference();
    if (difference.empty()) return;
    std::fprintf(stderr, "fuzz_render: %s: %s\n", when, difference.c_str());
    std::abort();
}

}  // namespace

// The input: a header of six bytes (the console's rows and columns, its
// colours, the cursor row, the size of the reads and whether the terminal
// rewraps the cells written, how many reads make a frame and how many top
// rows that terminal holds in its scrollback) and then the command's output.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t headerSize = 6;
    std::uint8_t header[headerSize] = {};
    std::copy(data, data + std::min(size, headerSize), header);
    std::size_t at = std::min(size, headerSize);
    int rows = minimumScreenRows + header[0] % 20;
    int columns = minimumScreenColumns + header[1] % 50;
    std::size_t readSize = 1 + header[4] % 64;
    int readsPerFrame = 1 + header[5] % 4;

    openMemoryConsole(rows, columns);
    renderer.erasesInColour = (header[2] & 64) != 0;
    renderer.rewrapsWrittenCells = renderer.erasesInColour && (header[4] & 128) != 0;
    // Top rows such a terminal holds in its scrollback after a narrowing,
    // which leave by a delete.
    if (renderer.rewrapsWrittenCells) renderer.topRowsInScrollback = header[5] / 4 % 8;
    renderer.colours = header[2] & 128 ? 16 : 256;
    openHostTerminal(rows, columns);
    setColours(header[2] % 16, header[3] % 8);
    moveCursor(1 + header[3] / 8 % rows, 1);
    compareFrame("before the command");
    beginTestEmulation();
    for (int reads = 1; at < size; ++reads) {
        std::size_t count = std::min(readSize, size - at);
        feedTestEmulation(std::string(reinterpret_cast<const char*>(data) + at, count));
        at += count;
        if (reads % readsPerFrame == 0) compareFrame("during the command");
    }
    compareFrame("at the command's end");
    endTestEmulation();
    compareFrame("after the command");
    // zerak goes on writing where the command left the cursor.
    writeText("C:\\>");
    newLine();
    compareFrame("after zerak's own writes");
    closeHostTerminal();
    return 0;
}
