// The host terminal's stand-in: a screen-level emulator fed the renderer's
// bytes, compared cell by cell with the console's model.
#include "tests/support/host_terminal.h"

#include <vterm.h>

#include <cstdio>

#include "console/keys/cp437.h"
#include "console/model/pc_colours.h"
#include "console/model/renderer.h"
#include "console/model/screen.h"

namespace {

// The one emulator that the functions below share. The screen belongs to the terminal and is freed
// with it, so only the terminal is ever released.
struct Host {
    VTerm* terminal = nullptr;
    VTermScreen* screen = nullptr;
    std::vector<std::string> scrollback;
};

Host host;

// A cell never written has 0 as its first character and counts as a space, so erased and spaced
// cells read alike; the cut at the end then makes a blank row an empty string.
std::string textOfCells(int columns, const VTermScreenCell* cells) {
    std::string text;
    for (int column = 0; column < columns; ++column) {
        char32_t character = cells[column].chars[0] ? cells[column].chars[0] : U' ';
        appendUtf8(text, character);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Called as a row leaves the top, so pushing at the back keeps the oldest first; 1 tells libvterm
// the row was taken.
int onPushLine(int columns, const VTermScreenCell* cells, void*) {
    host.scrollback.push_back(textOfCells(columns, cells));
    return 1;
}

// The entries go by position. With none for taking rows back, a terminal made taller gets nothing
// from the scrollback.
const VTermScreenCallbacks hostCallbacks = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, onPushLine, nullptr};

// The PC colour a host cell's colour shows, or -1 for one the renderer never sends.
int pcColourOf(const VTermColor& colour, bool bold, bool foreground) {
    // A colour given as RGB ends here too; -1 equals no attribute's colour, so the comparison
    // reports it.
    if (!VTERM_COLOR_IS_INDEXED(&colour)) return -1;
    int index = colour.indexed.idx;
    if (index >= 16) return -1;
    // The table covers the eight base colours, and the bright ones add 8: where it turns ANSI 1
    // into PC 4, index 9 becomes 12.
    int pc = index < 8 ? ansiToPc[index] : 8 + ansiToPc[index - 8];
    if (foreground && bold && pc < 8 && renderer.colours < 16) pc += 8;  // bold as bright
    return pc;
}

std::string describe(int row, int column, const char* what, int want, int got) {
    char text[160];
    std::snprintf(text, sizeof text, "row %d column %d: %s is %d on the terminal, %d in the cells", row, column,
                  what, got, want);
    return text;
}

}  // namespace

// Closing first frees an earlier terminal and its scrollback. The new one is blank, so the
// renderer must forget what it last showed, or it could leave out cells it believes are already
// there.
void openHostTerminal(int rows, int columns) {
    closeHostTerminal();
    host.terminal = vterm_new(rows, columns);
    vterm_set_utf8(host.terminal, 1);
    host.screen = vterm_obtain_screen(host.terminal);
    vterm_screen_set_callbacks(host.screen, &hostCallbacks, nullptr);
    vterm_screen_enable_altscreen(host.screen, 1);
    vterm_screen_reset(host.screen, 1);
    forgetShownScreen();
}

// May be called with nothing open, or twice: the fresh Host clears the pointers as well as the
// scrollback.
void closeHostTerminal() {
    if (host.terminal) vterm_free(host.terminal);
    host = Host();
}

void resizeHostTerminal(int rows, int columns) { vterm_set_size(host.terminal, rows, columns); }

void feedHostTerminal(const std::string& bytes) { vterm_input_write(host.terminal, bytes.data(), bytes.size()); }

// Rows count from 1 here and from 0 in libvterm. The width is the terminal's own, which may exceed
// the console's.
std::string hostRowText(int row) {
    int rows, columns;
    vterm_get_size(host.terminal, &rows, &columns);
    std::vector<VTermScreenCell> cells(columns);
    for (int column = 0; column < columns; ++column)
        vterm_screen_get_cell(host.screen, VTermPos{row - 1, column}, &cells[column]);
    return textOfCells(columns, cells.data());
}

const std::vector<std::string>& hostScrollback() { return host.scrollback; }

std::string hostDifference() {
    // A smaller terminal cannot show all the cells, so nothing is compared and the result is empty
    // as if they agreed.
    if (renderer.rows < screenRows || renderer.columns < screenColumns) return "";
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            const Cell& cell = cellAt(row, column);
            if (cell.code == unknownCode) continue;
            VTermScreenCell shown;
            vterm_screen_get_cell(host.screen, VTermPos{row - 1, column - 1}, &shown);
            char32_t character = shown.chars[0] ? shown.chars[0] : U' ';
            // Printable ASCII stands for itself; codes below 32 and from 127 up are looked up as
            // CP437 glyphs.
            char32_t wanted = cell.code >= 32 && cell.code < 127 ? cell.code : cp437ToUnicode[cell.code];
            if (character != wanted)
                return describe(row, column, "the character", static_cast<int>(wanted), static_cast<int>(character)) +
                       " (terminal row: \"" + hostRowText(row) + "\")";
            int attribute = cell.attribute;
            // Reverse video swaps the colours but keeps the blink bit, and the foreground's bright
            // bit is lost as a background has three bits: 0x9E (14 on 1, blinking) becomes 0xE1 (1
            // on 6, blinking).
            if (screen.reverseVideo) attribute = (attribute & 128) | ((attribute & 7) << 4) | ((attribute >> 4) & 7);
            int foreground = pcColourOf(shown.fg, shown.attrs.bold, true);
            int background = pcColourOf(shown.bg, false, false);
            // A space shows no foreground.
            if (character != U' ' && foreground != (attribute & 15))
                return describe(row, column, "the foreground", attribute & 15, foreground);
            if (background != ((attribute >> 4) & 7))
                return describe(row, column, "the background", (attribute >> 4) & 7, background);
            if ((shown.attrs.blink != 0) != ((attribute & 128) != 0))
                return describe(row, column, "blink", (attribute & 128) != 0, shown.attrs.blink);
        }
    }
    // A hidden cursor may stand anywhere, so its place is compared only while it shows.
    if (screen.cursorVisible) {
        VTermPos cursor;
        vterm_state_get_cursorpos(vterm_obtain_state(host.terminal), &cursor);
        if (cursor.row + 1 != cursorRow() || cursor.col + 1 != cursorColumn()) {
            char text[96];
            std::snprintf(text, sizeof text, "the cursor is at %d,%d on the terminal, %d,%d in the console",
                          cursor.row + 1, cursor.col + 1, cursorRow(), cursorColumn());
            return text;
        }
    }
    return "";
}
