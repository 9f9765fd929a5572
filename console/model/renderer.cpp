// The renderer's frame. It keeps a copy of what the terminal shows and makes
// the scrolls (renderer_scrolls.cpp), then only the cells that differ from the
// model (renderer_rows.cpp), and the cursor last, all into one string for one
// write; on a terminal too small for the console, one line that says so.
// The bytes themselves are renderer_bytes.cpp's.
#include "console/model/renderer_internal.h"

#include <cstdio>
#include <cstring>

Renderer renderer;

bool terminalIsFull() {
    return renderer.rows >= screenRows && renderer.columns >= screenColumns;
}

void forgetRows(int top, int bottom) {
    for (int row = top; row <= bottom; ++row) {
        for (int column = 0; column < screenColumns; ++column) renderer.shown[row - 1][column] = {unknownShown, 0};
        renderer.writtenColumns[row - 1] = unknown;
    }
}

namespace {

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
    renderer.topRowsInScrollback = 0;  // written over
    renderer.noticeShown = true;
}

}  // namespace

void renderFrame() {
    std::string& out = renderer.out;
    bool full = terminalIsFull();
    std::size_t frameStart = out.size();
    int startRow = renderer.cursorRow, startColumn = renderer.cursorColumn, startAttribute = renderer.attribute;
    if (renderer.reverseVideo != screen.reverseVideo) {
        startAttribute = unknown;  // the colours saved at the start are drawn the other way now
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
    // A frame that draws elsewhere and leaves the cursor where it stood (the
    // clock's) saves the cursor first and restores it after, rather than
    // moving it back by row and column: a terminal that has just changed
    // size, and has not said so yet, moved the cursor with its line, and the
    // cursor's place after a resize is how zerak learns how far the rows
    // moved.
    // Only from a known place: after a row's last column the terminal may
    // be about to wrap, which a restore leaves as it is on some terminals.
    if (!renderer.guest && startRow != unknown && startColumn != unknown && row == startRow &&
        column == startColumn && out.size() > frameStart && renderer.cursorRow != unknown &&
        renderer.cursorColumn != unknown && (renderer.cursorRow != row || renderer.cursorColumn != column)) {
        out.insert(frameStart, "\0337");
        out += "\0338";
        renderer.cursorRow = row;
        renderer.cursorColumn = column;
        renderer.attribute = startAttribute;  // the restore brings back the colours saved too
    }
    if (row <= renderer.rows && column <= renderer.columns &&
        (renderer.cursorRow != row || renderer.cursorColumn != column)) {
        appendMoveFromCursor(out, row, column);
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
