// The emulator's callbacks into the cell model: glyphs, erases, moves and
// scrolls of rectangles, the cursor and its look, the pen as a PC attribute,
// the alternate screen, the bell, and the one query of the console's own.
#include <algorithm>
#include <cstring>
#include <string>

#include "console/emulation/colours.h"
#include "console/emulation/glyphs.h"
#include "console/emulation/state.h"
#include "console/host/host_reports.h"
#include "console/keys/cp437.h"
#include "console/model/renderer.h"

namespace {

int onGlyph(VTermGlyphInfo* info, VTermPos position, void*) {
    if (position.row < 0 || position.row >= screenRows || position.col < 0 || position.col >= screenColumns)
        return 1;
    // A combining mark with no character before it has nothing to sit on.
    if (info->width < 1) return 1;
    // The character and its combining marks; the emulator ends them with a
    // 0 unless all places are taken.
    char32_t characters[VTERM_MAX_CHARS_PER_CELL];
    int count = 0;
    while (count < VTERM_MAX_CHARS_PER_CELL && info->chars[count]) {
        characters[count] = info->chars[count];
        ++count;
    }
    int code = cellCodeFor(characters, count);
    putCell(position.row + 1, position.col + 1, static_cast<std::uint8_t>(code), emulation.penAttribute);
    Emulation& e = emulation;
    e.lastGlyphTerminal = e.terminal;
    e.lastGlyphPosition = position;
    e.lastGlyphWidth = info->width;
    e.lastGlyphCode = code;
    e.lastGlyphCount = count;
    std::copy(characters, characters + count, e.lastGlyphCharacters);
    // A wide character's other cell is a blank: the terminal shows the
    // one-cell stand-in, and the columns after it stay where the command put them.
    for (int extra = 1; extra < info->width && position.col + extra < screenColumns; ++extra)
        putCell(position.row + 1, position.col + 1 + extra, ' ', emulation.penAttribute);
    if (info->protected_cell)
        for (int extra = 0; extra < info->width && position.col + extra < screenColumns; ++extra)
            cellAt(position.row + 1, position.col + 1 + extra).flags = protectedCell;
    return 1;
}

bool clipRect(VTermRect& rect) {
    if (rect.start_row < 0) rect.start_row = 0;
    if (rect.start_col < 0) rect.start_col = 0;
    if (rect.end_row > screenRows) rect.end_row = screenRows;
    if (rect.end_col > screenColumns) rect.end_col = screenColumns;
    return rect.start_row < rect.end_row && rect.start_col < rect.end_col;
}

// A selective erase (DECSED, DECSEL) keeps the protected cells.
int onErase(VTermRect rect, int selective, void*) {
    if (!clipRect(rect)) return 1;
    for (int row = rect.start_row; row < rect.end_row; ++row) {
        if (!selective) {
            fillCells(row + 1, rect.start_col + 1, rect.end_col, ' ', emulation.penAttribute);
            continue;
        }
        for (int column = rect.start_col + 1; column <= rect.end_col; ++column)
            if (!(cellAt(row + 1, column).flags & protectedCell))
                fillCells(row + 1, column, column, ' ', emulation.penAttribute);
    }
    return 1;
}

int onMoveRect(VTermRect destination, VTermRect source, void*) {
    if (!clipRect(destination) || !clipRect(source)) return 1;
    int height = destination.end_row - destination.start_row;
    int width = destination.end_col - destination.start_col;
    if (source.end_row - source.start_row < height) height = source.end_row - source.start_row;
    if (source.end_col - source.start_col < width) width = source.end_col - source.start_col;
    bool downwards = destination.start_row > source.start_row;
    for (int i = 0; i < height; ++i) {
        int k = downwards ? height - 1 - i : i;
        std::memmove(&rowCells(destination.start_row + k + 1)[destination.start_col],
                     &rowCells(source.start_row + k + 1)[source.start_col], sizeof(Cell) * width);
        screen.rowChanged[destination.start_row + k] = true;
    }
    return 1;
}

int onScrollRect(VTermRect rect, int downward, int rightward, void*) {
    // Whole-width scrolls go to the terminal as real scrolls; the rest the
    // emulator breaks into moves and erases.
    if (rightward != 0 || rect.start_col != 0 || rect.end_col != screenColumns) return 0;
    if (!clipRect(rect)) return 1;
    scrollRows(rect.start_row + 1, rect.end_row, downward, emulation.penAttribute);
    return 1;
}

int onMoveCursor(VTermPos position, VTermPos, int, void*) {
    if (position.row >= 0 && position.row < screenRows) screen.row = position.row + 1;
    if (position.col >= 0 && position.col < screenColumns) screen.column = position.col + 1;
    screen.wrapPending = false;
    return 1;
}

int onPenAttribute(VTermAttr attribute, VTermValue* value, void*) {
    Pen& pen = emulation.pen;
    switch (attribute) {
    case VTERM_ATTR_BOLD: pen.bold = value->boolean; break;
    case VTERM_ATTR_BLINK: pen.blink = value->boolean; break;
    case VTERM_ATTR_REVERSE: pen.reverse = value->boolean; break;
    case VTERM_ATTR_FOREGROUND: pen.foreground = pcColourOf(value->color); break;
    case VTERM_ATTR_BACKGROUND: pen.background = pcColourOf(value->color); break;
    default: return 1;
    }
    updatePenAttribute();
    return 1;
}

}  // namespace

void updatePenAttribute() {
    const Pen& pen = emulation.pen;
    int foreground = pen.foreground < 0 ? emulation.defaultForeground : pen.foreground;
    int background = pen.background < 0 ? emulation.defaultBackground : pen.background;
    if (pen.bold && foreground < 8) foreground += 8;
    if (pen.reverse) {
        int swapped = foreground;
        foreground = background;
        background = swapped;
    }
    // Concealed text is there (a copy takes it) but shows nothing.
    if (pen.concealed) foreground = background & 7;
    emulation.penAttribute = static_cast<std::uint8_t>((pen.blink ? 128 : 0) + 16 * (background & 7) +
                                                       (foreground & 15));
}

void switchScreens(bool alternate) {
    if (alternate == emulation.alternateScreen) return;
    if (alternate) {
        for (int row = 1; row <= screenRows; ++row)
            std::memcpy(emulation.savedCells[row - 1], rowCells(row), sizeof(Cell) * screenColumns);
        for (int row = 1; row <= screenRows; ++row)
            fillCells(row, 1, screenColumns, ' ', emulation.penAttribute);
    } else {
        for (int row = 1; row <= screenRows; ++row)
            std::memcpy(rowCells(row), emulation.savedCells[row - 1], sizeof(Cell) * screenColumns);
        markAllChanged();
    }
    emulation.alternateScreen = alternate;
    screen.alternateShown = alternate;
}

namespace {

int onTerminalProperty(VTermProp property, VTermValue* value, void*) {
    switch (property) {
    case VTERM_PROP_CURSORVISIBLE: screen.cursorVisible = value->boolean; break;
    case VTERM_PROP_CURSORSHAPE:
        if (value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE) {
            screen.shapeStart = 6;
            screen.shapeStop = 7;
        } else {
            screen.shapeStart = 0;
            screen.shapeStop = 7;
        }
        break;
    case VTERM_PROP_ALTSCREEN: switchScreens(value->boolean); break;
    case VTERM_PROP_TITLE:
        if (value->string) commandSetsTitle(value->string);
        break;
    case VTERM_PROP_MOUSE:
        emulation.mouse = value->number == VTERM_PROP_MOUSE_CLICK ? MouseTracking::Clicks
                        : value->number == VTERM_PROP_MOUSE_DRAG  ? MouseTracking::Drags
                        : value->number == VTERM_PROP_MOUSE_MOVE  ? MouseTracking::Motion
                                                                  : MouseTracking::None;
        if (emulation.mouse == MouseTracking::None) emulation.mouseButtonsHeld = 0;
        break;
    case VTERM_PROP_REVERSE: screen.reverseVideo = value->boolean; break;
    default: break;
    }
    return 1;
}

// A command's bells ring with its next frame: a storm of them is one bell a
// frame, not one write each.
int onBell(void*) {
    renderer.bellDue = true;
    return 1;
}

// A console of ours asks for the attribute under its cursor with CSI > 437 n
// (a form terminals ignore; the emulator passes unknown ones here).
int onUnknownCsi(const char* leader, const long arguments[], int argumentCount, const char*,
                 char command, void*) {
    if (!leader || std::strcmp(leader, ">") != 0 || command != 'n' || argumentCount < 1 ||
        CSI_ARG(arguments[0]) != 437)
        return 0;
    int row = screen.row, column = screen.column;
    std::string reply = "\033[>437;" + std::to_string(cellAt(row, column).attribute) + "n";
    emulation.repliesToSend += reply;
    return 1;
}

void onEmulatorOutput(const char* bytes, size_t length, void*) {
    if (emulation.repliesToSend.size() < pendingInputLimit) emulation.repliesToSend.append(bytes, length);
}

const VTermStateCallbacks stateCallbacks = {
    onGlyph, onMoveCursor, onScrollRect, onMoveRect, onErase, nullptr,
    onPenAttribute, onTerminalProperty, onBell, nullptr, nullptr,
};

const VTermParserCallbacks fallbackCallbacks = {
    nullptr, nullptr, nullptr, onUnknownCsi, nullptr, nullptr, nullptr,
};

}  // namespace

void setEmulatorCallbacks() {
    vterm_state_set_callbacks(emulation.state, &stateCallbacks, nullptr);
    vterm_state_set_unrecognised_fallbacks(emulation.state, &fallbackCallbacks, nullptr);
    vterm_output_set_callback(emulation.terminal, onEmulatorOutput, nullptr);
}
